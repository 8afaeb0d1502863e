/*
 * Tests a launcher that packs a runtime library path and an argument list into one contiguous
 * block and hands it to a runtime entry point. A Zarn request collects the path and arguments, set
 * directly or read from a configuration file. exportLauncher turns the request into a handle. A
 * three-function table sizes the block for that handle, fills a caller's buffer with it and closes
 * the handle. zarnLauncherCreateZarnlLauncherData drives that table, and zarnLauncherStartZarn
 * calls an entry point with the block's contents. The fake table and fake entry point are plain
 * function pointers, so they report through the globals fake and entry, which each case resets
 * before use.
 */
#include "launch/ZarnLauncher.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string_view>

#include "base/ErrorReporting.h"
#include "base/Log.h"
#include "config/CfgFile.h"
#include "launch/ConfigReads.h"
#include "launch/LaunchBlock.h"
#include "platform/SysInfo.h"
#include "standin/StandinRecord.h"
#include "testing/RaisedError.h"
#include "testing/RecordingAppender.h"
#include "testing/ScopedDefaultAppender.h"
#include "testing/ScopedEnv.h"
#include "testing/StderrCapture.h"
#include "testing/TempDir.h"

namespace {

// Deleter for blocks from zarnLauncherCreateZarnlLauncherData, which these tests release with
// std::free rather than delete.
struct FreeBlock {
    void operator()(ZarnlLauncherData* data) const { std::free(data); }
};
using Block = std::unique_ptr<ZarnlLauncherData, FreeBlock>;

// Exports the request to a handle and builds its block through the real table; the create function
// closes the handle itself, and the result is null when any step fails.
Block makeBlock(const Zarn& zarn) {
    return Block(zarnLauncherCreateZarnlLauncherData(zarnLauncherGetAPI(), zarn.exportLauncher()));
}

// The array of a block is rarely aligned: read its slots bytewise.
const char* slotAt(const ZarnlLauncherData& data, int32_t index) {
    const char* slot;
    // Copying the slot out avoids a misaligned pointer load; in the "8-character path" layout the
    // array starts at byte 33.
    std::memcpy(&slot, reinterpret_cast<const char*>(data.argv) + index * sizeof(char*),
                sizeof(slot));
    return slot;
}

// Reads exactly argc slots and copies each text, so every slot below argc must hold a non-null
// string.
std::vector<std::string> blockArguments(const ZarnlLauncherData& data) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < data.argc; ++i) {
        result.push_back(slotAt(data, i));
    }
    return result;
}

// Formats an address the way stream insertion does, so tests can rebuild the launcher's log lines
// that name a buffer or an object.
std::string addressText(const void* address) {
    std::ostringstream text;
    text << address;
    return text.str();
}

// Records the default logger's output, for the tests that read it.
class ZarnLauncherLogTest : public ::testing::Test {
protected:
    // Declared before the appender guard, so the guard is built after the recorder it points to
    // and destroyed before it.
    RecordingAppender log;
    const ScopedDefaultAppender logTo{log};
};

// --- The block -----------------------------------------------------------

struct LayoutCase {
    // Label shown by SCOPED_TRACE.
    const char* name;
    std::string libraryPath;
    std::vector<std::string> args;
    // Byte offset from the block start where the argv array begins: the 24-byte header plus the
    // path text and its zero byte, with no rounding up.
    size_t arrayOffset;
    // Expected total size: header, path with its zero byte, argc + 1 pointer slots of 8 bytes,
    // then each argument with its zero byte.
    int32_t size;
};

// Worked sizes: "/l" takes 3 bytes, so the array sits at 27 and holds only the null slot, 24 + 3 +
// 8 = 35. A 7-character path ends at 32, an aligned array. With 8 characters the array starts at
// 33, has four slots (32 bytes) and is followed by "ab", "" and "c d" with their zero bytes: 3 + 1
// + 4.
const LayoutCase layoutCases[] = {
    {"no arguments", "/l", {}, 27, 24 + 3 + 8},
    {"7-character path, aligned array", "/a/b/cd", {"x"}, 32, 24 + 8 + 16 + 2},
    {"8-character path, unaligned array",
     "/a/b/cde",
     {"ab", "", "c d"},
     33,
     24 + 9 + 32 + 3 + 1 + 4},
};

// Checks the block against a buffer of the exact size. Asking for the size twice must give the
// same number. The handle is closed before the block is read, so the block may not point into the
// handle's memory.
TEST(ZarnLauncher, BlockLayoutPlacesEveryPartWhereTheRuntimeLooks) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    for (const LayoutCase& c : layoutCases) {
        SCOPED_TRACE(c.name);
        Zarn zarn;
        zarn.setLibraryPath(c.libraryPath);
        for (const std::string& arg : c.args) {
            zarn.addArgument(arg);
        }
        void* const handle = zarn.exportLauncher();
        const int32_t size = api.getZarnlLauncherDataSize(handle);
        ASSERT_EQ(c.size, size);
        EXPECT_EQ(size, api.getZarnlLauncherDataSize(handle));

        std::vector<char> buffer(static_cast<size_t>(size));
        char* const base = buffer.data();
        const ZarnlLauncherData* data = api.initZarnlLauncherData(handle, base, size);
        api.closeHandle(handle);
        // The fill returns the buffer it was given, so the block is usable in place at its start.
        ASSERT_EQ(static_cast<void*>(base), data);
        EXPECT_EQ(base + 24, data->libraryPath);
        EXPECT_EQ(c.libraryPath, std::string(data->libraryPath));
        EXPECT_EQ(static_cast<int32_t>(c.args.size()), data->argc);
        EXPECT_EQ(reinterpret_cast<char**>(base + c.arrayOffset), data->argv);
        // Argument texts start right after argc + 1 slots. For the three-argument case that is 33
        // + 32 = 65, then 68, 69 and finally 73, which must equal the size.
        size_t textOffset = c.arrayOffset + 8 * (c.args.size() + 1);
        for (size_t i = 0; i != c.args.size(); ++i) {
            const char* slot = slotAt(*data, static_cast<int32_t>(i));
            EXPECT_EQ(base + textOffset, slot) << "argument " << i;
            EXPECT_EQ(c.args[i], std::string(slot));
            textOffset += c.args[i].size() + 1;
        }
        // The slot after the last argument is null, as in a C argv.
        EXPECT_EQ(nullptr, slotAt(*data, data->argc));
        // Reaching exactly the size shows no byte follows the last text.
        EXPECT_EQ(static_cast<size_t>(size), textOffset);
    }
}

// With "/a/b/cde" and arguments "first", "", "last", the size is 24 + 9 + 32 + 6 + 1 + 5 = 77, and
// a 16-byte guard follows it.
TEST(ZarnLauncher, ExactSizeFillWritesEveryByteButTheGapAndNothingBeyond) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    Zarn zarn;
    zarn.setLibraryPath("/a/b/cde").addArgument("first").addArgument("").addArgument("last");
    void* const handle = zarn.exportLauncher();
    const int32_t size = api.getZarnlLauncherDataSize(handle);
    // Bytes after the size must stay untouched, so the buffer is longer than the size the fill is
    // told.
    const size_t guard = 16;
    std::vector<unsigned char> buffer(static_cast<size_t>(size) + guard);
    // Filled over two backgrounds: a byte the fill writes reads the same over both.
    const unsigned char backgrounds[] = {0x00, 0xFF};
    std::vector<unsigned char> filled[2];
    for (int i = 0; i < 2; ++i) {
        std::fill(buffer.begin(), buffer.end(), backgrounds[i]);
        ASSERT_NE(nullptr, api.initZarnlLauncherData(handle, buffer.data(), size));
        filled[i] = buffer;
    }
    api.closeHandle(handle);
    for (size_t b = 0; b != buffer.size(); ++b) {
        // Bytes 12 to 15 are the header padding between the 32-bit argc and the argv pointer; the
        // fill leaves them, and everything past the size, as they were.
        const bool untouched = (b >= 12 && b < 16) || b >= static_cast<size_t>(size);
        if (untouched) {
            EXPECT_EQ(backgrounds[0], filled[0][b]) << "byte " << b;
            EXPECT_EQ(backgrounds[1], filled[1][b]) << "byte " << b;
        } else {
            EXPECT_EQ(filled[0][b], filled[1][b]) << "byte " << b;
        }
    }
}

// The buffer is always size + 16 bytes and only the size passed to the fill varies. One byte short
// must return null and leave the whole buffer at its background, while an exact or larger size
// fills exactly the first size bytes.
TEST(ZarnLauncher, FillNeedsAtLeastTheSizeAndNeverWritesPastIt) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    const struct {
        const char* name;
        int32_t extra;
        bool fills;
    } cases[] = {{"one byte short", -1, false}, {"exact", 0, true}, {"larger", 7, true}};
    Zarn zarn;
    zarn.setLibraryPath("/rt/libxelo.dylib").addArgument("/b/app").addArgument("-m");
    void* const handle = zarn.exportLauncher();
    const int32_t size = api.getZarnlLauncherDataSize(handle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char background = 0xA5;
        const int32_t bufferSize = size + c.extra;
        std::vector<unsigned char> buffer(static_cast<size_t>(size) + 16, background);
        const ZarnlLauncherData* data =
            api.initZarnlLauncherData(handle, buffer.data(), bufferSize);
        // On refusal the check starts at the buffer's beginning, proving nothing at all was
        // written.
        const auto firstUntouched = c.fills ? buffer.begin() + size : buffer.begin();
        EXPECT_EQ(c.fills ? static_cast<void*>(buffer.data()) : nullptr, data);
        EXPECT_TRUE(std::all_of(firstUntouched, buffer.end(),
                                [&](unsigned char b) { return b == background; }));
    }
    api.closeHandle(handle);
}

// A path "/l" with no arguments needs 24 + 3 + 8 = 35 bytes, as in the first layout case; both the
// sizing and the filled address are logged.
TEST_F(ZarnLauncherLogTest, SizingAndFillingAreTraced) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    Zarn zarn;
    zarn.setLibraryPath("/l");
    void* const handle = zarn.exportLauncher();
    std::vector<char> buffer(35);
    api.initZarnlLauncherData(handle, buffer.data(), 35);
    api.closeHandle(handle);
    EXPECT_TRUE(log.hasMessage("Need 35 bytes for ZarnlLauncherData buffer"));
    EXPECT_TRUE(
        log.hasMessage("Initialized 35 bytes at " + addressText(buffer.data()) + " address"));
}

// Views end where they end, not at a zero byte of the text they view: the
// block is the same as of copies of their texts.
TEST(ZarnLauncher, BlockOfViewsIsTheBlockOfTheirTexts) {
    // The path is the first 17 characters; the views are "-m", an empty view at 19 and "a". None
    // ends at a zero byte: "-m" is followed by " a", so a reader stopping at a zero byte would
    // take too much.
    const std::string_view texts = "/rt/libxelo.dylib-m a";
    const std::string_view path = texts.substr(0, 17);
    const std::vector<std::string_view> views{texts.substr(17, 2), texts.substr(19, 0),
                                              texts.substr(20, 1)};
    const std::vector<std::string> copies(views.begin(), views.end());
    // A null block makes the call only compute and return the size, which must match that of the
    // copies.
    const int32_t size = LaunchBlock::initZarnlLauncherData(nullptr, path, views);
    ASSERT_EQ(size, LaunchBlock::initZarnlLauncherData(nullptr, path, copies));
    // Over a background without zero bytes, so that each must be written.
    std::vector<char> buffer(static_cast<size_t>(size), 'z');
    // The same buffer is filled from the copies and then from the views, and the two results must
    // be byte-identical.
    auto* const block = reinterpret_cast<ZarnlLauncherData*>(buffer.data());
    LaunchBlock::initZarnlLauncherData(block, path, copies);
    const std::vector<char> ofCopies = buffer;
    std::fill(buffer.begin(), buffer.end(), 'z');
    LaunchBlock::initZarnlLauncherData(block, path, views);
    EXPECT_EQ(ofCopies, buffer);
}

// Arguments of more than 2 GiB together, held in 1 MiB of memory as views
// of one text: a block of the largest signed 32-bit size is sized, one
// byte more is refused.
TEST_F(ZarnLauncherLogTest, BlockSizeEndsAtTheLargestSigned32BitNumber) {
    // One 1 MiB text serves as every argument through views, and the block is only sized, never
    // allocated.
    const std::string text(std::size_t(1) << 20, 'x');
    const std::string_view whole = text;
    const std::string_view path = "/l";
    // Fixed part: 24-byte header, "/l" plus its zero byte, and the terminating null slot, 24 + 3 +
    // 8 = 35 bytes.
    const size_t fixed = sizeof(ZarnlLauncherData) + path.size() + 1 + sizeof(char*);
    // Each argument costs its slot, its text and its zero byte: 8 + 1048576 + 1 = 1048585 bytes.
    const size_t perArgument = sizeof(char*) + whole.size() + 1;
    const size_t wanted = INT32_MAX - fixed;
    // INT32_MAX - 35 = 2147483612 bytes are wanted; 2047 whole arguments take 2146453495 of them.
    std::vector<std::string_view> arguments(wanted / perArgument, whole);
    // The last argument takes what is left: its pointer, its text, its zero byte.
    const size_t left = wanted % perArgument;
    ASSERT_GT(left, sizeof(char*));
    arguments.push_back(whole.substr(0, left - sizeof(char*) - 1));

    EXPECT_EQ(INT32_MAX, LaunchBlock::initZarnlLauncherData(nullptr, path, arguments));
    EXPECT_TRUE(log.hasMessage("Need 2147483647 bytes for ZarnlLauncherData buffer"));

    // One more character makes 2147483648 bytes, one past the largest signed 32-bit number, which
    // must be raised as an error rather than wrap around.
    arguments.back() = whole.substr(0, arguments.back().size() + 1);
    const RaisedError error =
        raisedError([&] { LaunchBlock::initZarnlLauncherData(nullptr, path, arguments); });
    const std::string message =
        "ZarnlLauncherData of 2147483648 bytes exceeds the 32-bit size limit";
    EXPECT_EQ(message, error.raw);
    // The full text carries the source file name, a line number in parentheses and the function
    // name ahead of the raw message.
    EXPECT_TRUE(std::regex_search(
        error.full,
        std::regex("(^|/)ZarnLauncher\\.cpp\\([0-9]+\\) at initZarnlLauncherData\\(\\): ")))
        << error.full;
}

// A null handle makes sizing return -1 and filling return null, each logging one ERROR that names
// its function. Closing a null handle logs no error, since only two are counted.
TEST_F(ZarnLauncherLogTest, TableFunctionsReportFailuresInsteadOfThrowing) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    std::vector<char> buffer(64);
    EXPECT_EQ(-1, api.getZarnlLauncherDataSize(nullptr));
    EXPECT_EQ(nullptr, api.initZarnlLauncherData(nullptr, buffer.data(), 64));
    api.closeHandle(nullptr);
    const std::vector<LogEvent> errors = log.withLevel("ERROR");
    ASSERT_EQ(2u, errors.size());
    EXPECT_EQ("getZarnlLauncherDataSize", errors[0].functionName);
    EXPECT_EQ("initZarnlLauncherData", errors[1].functionName);
}

// A null buffer is refused even with a size far larger than the block needs.
TEST_F(ZarnLauncherLogTest, FillIntoANullBufferIsRefused) {
    const ZarnlLauncherAPI& api = *zarnLauncherGetAPI();
    Zarn zarn;
    zarn.setLibraryPath("/l").addArgument("a");
    void* const handle = zarn.exportLauncher();
    EXPECT_EQ(nullptr, api.initZarnlLauncherData(handle, nullptr, INT32_MAX));
    api.closeHandle(handle);
    const std::vector<LogEvent> errors = log.withLevel("ERROR");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("initZarnlLauncherData", errors[0].functionName);
}

// --- Building a block through a table ------------------------------------

// Fakes for the three table functions; they record what they were asked.
struct FakeTable {
    // Size the fake sizing call reports; -1 and 0 are also tried.
    int32_t size = 0;
    bool fillFails = false;
    int sizeCalls = 0;
    int fillCalls = 0;
    std::vector<void*> closed;
    // Buffer size the fake fill was given, to check the create function passes the size it was
    // told.
    int32_t fillBufferSize = 0;
};
// Global because captureless lambdas in the table cannot carry state; each case replaces it with a
// fresh FakeTable.
FakeTable fake;

// Entries in table order: closeHandle, getZarnlLauncherDataSize, initZarnlLauncherData. The fake
// fill succeeds by returning the buffer it received.
const ZarnlLauncherAPI fakeApi = {
    [](void* handle) { fake.closed.push_back(handle); },
    [](void*) {
        ++fake.sizeCalls;
        return fake.size;
    },
    [](void*, void* buffer, int32_t bufferSize) {
        ++fake.fillCalls;
        fake.fillBufferSize = bufferSize;
        return fake.fillFails ? nullptr : static_cast<ZarnlLauncherData*>(buffer);
    },
};

// A null handle calls nothing and closes nothing. A size of -1 or 0 stops before filling, and a
// refused fill gives no block. In every case with a handle, the handle is closed exactly once.
TEST(ZarnLauncher, CreateDataFollowsTheTableAndAlwaysClosesTheHandle) {
    // The handle is only an address compared on close; no fake reads through it.
    int handleObject = 0;
    void* const someHandle = &handleObject;
    const struct {
        const char* name;
        void* handle;
        int32_t size;
        bool fillFails;
        bool givesBlock;
        int sizeCalls;
        int fillCalls;
    } cases[] = {
        {"null handle", nullptr, 40, false, false, 0, 0},
        {"failed sizing", someHandle, -1, false, false, 1, 0},
        {"zero size", someHandle, 0, false, false, 1, 0},
        {"refused fill", someHandle, 40, true, false, 1, 1},
        {"filled", someHandle, 40, false, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeTable();
        fake.size = c.size;
        fake.fillFails = c.fillFails;
        const Block block(zarnLauncherCreateZarnlLauncherData(&fakeApi, c.handle));
        EXPECT_EQ(c.givesBlock, block != nullptr);
        EXPECT_EQ(c.sizeCalls, fake.sizeCalls);
        EXPECT_EQ(c.fillCalls, fake.fillCalls);
        if (c.fillCalls > 0) {
            // The create function allocates the reported size and passes that same number as the
            // buffer size.
            EXPECT_EQ(c.size, fake.fillBufferSize);
        }
        EXPECT_EQ(c.handle == nullptr ? std::vector<void*>() : std::vector<void*>{c.handle},
                  fake.closed);
    }
}

// A table that lacks a function is answered as no table: nothing of it is
// called, the handle is left to its owner, and the trace names the gap.
TEST(ZarnLauncher, CreateDataCallsNothingOfATableThatLacksAFunction) {
    // Setting the debug switch to exactly "true" makes the trace reach stderr.
    const ScopedEnv debug("ZELT_DEBUG", "true");
    int handleObject = 0;
    const struct {
        const char* missing;
        ZarnlLauncherAPI table;
    } cases[] = {
        {"closeHandle", {nullptr, fakeApi.getZarnlLauncherDataSize, fakeApi.initZarnlLauncherData}},
        {"getZarnlLauncherDataSize", {fakeApi.closeHandle, nullptr, fakeApi.initZarnlLauncherData}},
        {"initZarnlLauncherData", {fakeApi.closeHandle, fakeApi.getZarnlLauncherDataSize, nullptr}},
        {"closeHandle", {nullptr, nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        fake = FakeTable();
        fake.size = 40;
        StderrCapture err;
        // No entry is called, so the handle is left unclosed and belongs to the test.
        const Block block(zarnLauncherCreateZarnlLauncherData(&c.table, &handleObject));
        EXPECT_EQ(std::string("zarnLauncherCreateZarnlLauncherData: launcher API without ") +
                      c.missing + "\n",
                  err.finish());
        EXPECT_EQ(nullptr, block);
        EXPECT_EQ(0, fake.sizeCalls + fake.fillCalls);
        EXPECT_TRUE(fake.closed.empty());
    }
}

// --- Logging and starting ------------------------------------------------

TEST(ZarnLauncher, LogWritesOnlyWhenTheSwitchIsExactlyTrue) {
    // Only the exact text "true" turns logging on; case changes, surrounding spaces and "1" do
    // not, and a null setting leaves the variable unset.
    const struct {
        const char* setting;
        bool writes;
    } cases[] = {{nullptr, false}, {"", false},      {"TRUE", false}, {"True", false},
                 {"true ", false}, {" true", false}, {"1", false},    {"true", true}};
    for (const auto& c : cases) {
        const ScopedEnv debug("ZELT_DEBUG", c.setting);
        StderrCapture err;
        // Formats like printf and adds a newline to the written line.
        zarnLauncherLog("value %d of [%s]", 42, "x");
        EXPECT_EQ(c.writes ? "value 42 of [x]\n" : "", err.finish())
            << (c.setting ? c.setting : "unset");
    }
}

// The line is formatted whole before it is shown, also when it is longer
// than the launcher's own buffer.
TEST(ZarnLauncher, LogShowsControlBytesAsEscapes) {
    // ESC, CR, LF and DEL turn into escapes, while tab and the UTF-8 bytes of "é" pass unchanged.
    const ScopedEnv debug("ZELT_DEBUG", "true");
    {
        StderrCapture err;
        zarnLauncherLog("[%s] %d", "a\x1B[0m\r\n\x7F\t\xC3\xA9", 7);
        EXPECT_EQ("[a\\x1B[0m\\r\\n\\x7F\t\xC3\xA9] 7\n", err.finish());
    }
    // Lengths straddle 1024 and reach 5000; the trailing control byte must still arrive escaped,
    // so the line was not cut short.
    for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string value = std::string(length - 1, 'v') + "\x01";
        StderrCapture err;
        zarnLauncherLog("%s", value.c_str());
        EXPECT_EQ(std::string(length - 1, 'v') + "\\x01\n", err.finish());
    }
}

// Initial values are non-zero or non-null, so each expected zero or null shows the call really
// wrote that field.
struct EntryCall {
    int calls = 0;
    int32_t argc = 0;
    char** argv = nullptr;
    int32_t int3 = -1;
    const void* pointer4 = &calls;
    int32_t int5 = -1;
    const void* pointer6 = &calls;
    const char* texts[4] = {};
    uint8_t bytes[3] = {1, 1, 1};
    int32_t int14 = -1;
    int32_t result = 0;
};
// Global because the entry point is called through a plain function pointer with no context.
EntryCall entry;

// Declared from the interface, so that the definition must match it.
XeloLaunchFunction fakeXeloLaunch;

// Records all fourteen values and writes a marker line, so the start trace can be seen to come
// before the call.
int32_t fakeXeloLaunch(int32_t argc, char** argv, int32_t int3, const void* pointer4, int32_t int5,
                       const void* pointer6, const char* text7, const char* text8,
                       const char* text9, const char* text10, uint8_t byte11, uint8_t byte12,
                       uint8_t byte13, int32_t int14) {
    ++entry.calls;
    entry.argc = argc;
    entry.argv = argv;
    entry.int3 = int3;
    entry.pointer4 = pointer4;
    entry.int5 = int5;
    entry.pointer6 = pointer6;
    const char* texts[] = {text7, text8, text9, text10};
    std::copy(std::begin(texts), std::end(texts), entry.texts);
    entry.bytes[0] = byte11;
    entry.bytes[1] = byte12;
    entry.bytes[2] = byte13;
    entry.int14 = int14;
    std::fputs("entry point\n", stderr);
    return entry.result;
}

// argv must be the block's own pointer and argc its count. Texts 7 and 8 share one empty string,
// and texts 9 and 10 share one "tovel" string. The other integers, pointers and bytes are zero,
// and the entry point's result comes back unchanged for 0, 1 and -7.
TEST(ZarnLauncher, StartPassesTheFourteenValuesAndReturnsTheResult) {
    Zarn zarn;
    zarn.setLibraryPath("/rt/lib/libxelo.dylib").addArgument("/b/app").addArgument("a b");
    const Block block = makeBlock(zarn);
    ASSERT_NE(nullptr, block);
    for (const int32_t result : {0, 1, -7}) {
        SCOPED_TRACE(result);
        entry = EntryCall();
        entry.result = result;
        // Swallows the entry point's marker line.
        StderrCapture quiet;
        EXPECT_EQ(result,
                  zarnLauncherStartZarn(block.get(), reinterpret_cast<void*>(fakeXeloLaunch)));
        EXPECT_EQ(1, entry.calls);
        EXPECT_EQ(2, entry.argc);
        EXPECT_EQ(block->argv, entry.argv);
        EXPECT_EQ(0, entry.int3);
        EXPECT_EQ(nullptr, entry.pointer4);
        EXPECT_EQ(0, entry.int5);
        EXPECT_EQ(nullptr, entry.pointer6);
        EXPECT_STREQ("", entry.texts[0]);
        EXPECT_EQ(entry.texts[0], entry.texts[1]);
        EXPECT_STREQ("tovel", entry.texts[2]);
        EXPECT_EQ(entry.texts[2], entry.texts[3]);
        EXPECT_EQ(0, entry.bytes[0] | entry.bytes[1] | entry.bytes[2]);
        EXPECT_EQ(0, entry.int14);
    }
}

// The library path and each argument are traced in bracketed form before the entry point's marker
// appears.
TEST(ZarnLauncher, StartLogsLibraryAndArgumentsBeforeTheEntryPoint) {
    const ScopedEnv debug("ZELT_DEBUG", "true");
    Zarn zarn;
    zarn.setLibraryPath("/rt/lib/libxelo.dylib").addArgument("/b/app").addArgument("a b");
    const Block block = makeBlock(zarn);
    ASSERT_NE(nullptr, block);
    entry = EntryCall();
    StderrCapture err;
    zarnLauncherStartZarn(block.get(), reinterpret_cast<void*>(fakeXeloLaunch));
    EXPECT_EQ(
        "xelo lib: [/rt/lib/libxelo.dylib]\n"
        "xelo arg[0]: [/b/app]\n"
        "xelo arg[1]: [a b]\n"
        "entry point\n",
        err.finish());
}

// Each half alone, so that the test of either one is seen: nothing of the
// block is read and the entry point is never reached.
TEST(ZarnLauncher, StartRefusesABlockWithoutLibraryPathOrArguments) {
    // Blocks are built by hand in field order: library path, argc, argv. One case has null argv
    // and the other a null path; each must return -1, name what is missing and never call the
    // entry point.
    const ScopedEnv debug("ZELT_DEBUG", "true");
    char path[] = "/rt/lib/libxelo.dylib";
    char program[] = "/b/app";
    char* argv[] = {program, nullptr};
    const struct {
        const char* what;
        ZarnlLauncherData data;
    } cases[] = {
        {"arguments", {path, 1, nullptr}},
        {"library path", {nullptr, 1, argv}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        entry = EntryCall();
        StderrCapture err;
        EXPECT_EQ(-1, zarnLauncherStartZarn(&c.data, reinterpret_cast<void*>(fakeXeloLaunch)));
        EXPECT_EQ(std::string("zarnLauncherStartZarn: launcher data without ") + c.what + "\n",
                  err.finish());
        EXPECT_EQ(0, entry.calls);
    }
}

// --- The request ---------------------------------------------------------

TEST_F(ZarnLauncherLogTest, RequestTracesItsCreationAndDestruction) {
    // The request lives only in the inner scope, so both its constructor and destructor events are
    // recorded by the time they are counted.
    std::string address;
    {
        const Zarn zarn;
        address = addressText(&zarn);
    }
    ASSERT_EQ(2u, log.events.size());
    EXPECT_EQ("Zarn(" + address + ")::Zarn()", log.events[0].message);
    EXPECT_EQ("Zarn", log.events[0].functionName);
    EXPECT_EQ("Zarn(" + address + ")::~Zarn()", log.events[1].message);
    EXPECT_EQ("~Zarn", log.events[1].functionName);
}

// Splash is detected only from an argument starting with exactly "-splash:", case-sensitive and at
// the start of the argument. An empty name after the colon still counts, and the argument need not
// come first.
TEST(ZarnLauncher, SplashIsRecognisedOnlyWithItsColonPrefix) {
    const struct {
        std::vector<std::string> args;
        bool withSplash;
    } cases[] = {
        {{}, false},
        {{"-splash"}, false},
        {{"-SPLASH:s.png"}, false},
        {{"x-splash:s.png"}, false},
        {{"/b/app", "-splash:"}, true},
        {{"/b/app", "-splash:s.png", "-m"}, true},
    };
    for (const auto& c : cases) {
        Zarn zarn;
        for (const std::string& arg : c.args) {
            zarn.addArgument(arg);
        }
        EXPECT_EQ(c.withSplash, zarn.isWithSplash()) << ::testing::PrintToString(c.args);
    }
}

// A configuration file in a fresh directory, with a splash image beside it.
class ZarnConfigTest : public ZarnLauncherLogTest {
protected:
    // Creates splash.png so it exists; missing.png is never written.
    void SetUp() override { std::ofstream(splashPath()) << "image"; }

    std::string splashPath() const { return dir.path("splash.png"); }
    std::string missingPath() const { return dir.path("missing.png"); }

    // "{splash}" and "{missing}" stand for the two image paths, "{app-path}"
    // for the option that names the running executable.
    std::string fill(const std::string& text) const {
        // Option the request adds itself, naming the running executable's path.
        const std::string appPath = "-Dzelt.app-path=" + SysInfo::getProcessModulePath();
        return tstrings::replace(
            tstrings::replace(tstrings::replace(text, "{splash}", splashPath()), "{missing}",
                              missingPath()),
            "{app-path}", appPath);
    }

    CfgFile load(const std::string& text) const {
        const std::string path = dir.path("app.cfg");
        // Written in binary mode so line endings reach the parser exactly as given.
        std::ofstream(path, std::ios::binary) << fill(text);
        return CfgFile::load(path);
    }

    // Built before SetUp, giving each test a fresh directory.
    const TempDir dir{"zelt-zarn"};
};

struct OrderCase {
    const char* name;
    const char* cfg;
    // Excludes "/b/app", which each test adds before reading the file.
    std::vector<std::string> expected;  // after the program path
    // Whether a warning about a missing splash file is expected.
    bool splashWarning;
    bool withSplash;
};

// Order seen in "every property": module paths as repeated pairs, class paths joined by ':' into
// one option, the splash, tovel options in file order, the app-path option, the main module after
// "-m", the main class, "-tvar" with its value, then the file's arguments, empty ones included.
// app.runtime, app.memory, app.version and the AppVornTovelOptions section add nothing.
const OrderCase orderCases[] = {
    {"every property",
     "[Application]\n"
     "app.maintvar=main.tvar\n"
     "app.mainclass=pkg.Main\n"
     "app.mainmodule=mod/pkg.Main\n"
     "app.splash={splash}\n"
     "app.classpath=a\n"
     "app.classpath=b\n"
     "app.modulepath=m1\n"
     "app.modulepath=m2\n"
     "app.runtime=/elsewhere\n"
     "app.memory=512\n"
     "app.version=1\n"
     "[ArgOptions]\n"
     "arguments=first\n"
     "arguments=\n"
     "arguments=last one\n"
     "[TovelOptions]\n"
     "tovel-options=-Xb\n"
     "tovel-options=-Xa\n"
     "[AppVornTovelOptions]\n"
     "tovel-options=-Xvorn\n",
     {"--module-path", "m1", "--module-path", "m2", "-classpath", "a:b", "-splash:{splash}", "-Xb",
      "-Xa", "{app-path}", "-m", "mod/pkg.Main", "pkg.Main", "-tvar", "main.tvar", "first", "",
      "last one"},
     false,
     true},
    {"empty Application section", "[Application]\n", {"{app-path}"}, false, false},
    {"no file content at all", "", {"{app-path}"}, false, false},
    {"last splash missing, last main class wins",
     "[Application]\n"
     "app.splash={splash}\n"
     "app.splash={missing}\n"
     "app.mainclass=First\n"
     "app.mainclass=Second\n",
     {"{app-path}", "Second"},
     true,
     false},
    {"only the last splash is tested",
     "[Application]\n"
     "app.splash={missing}\n"
     "app.splash={splash}\n",
     {"-splash:{splash}", "{app-path}"},
     false,
     true},
    {"properties count only in their own section",
     "[TovelOptions]\n"
     "app.mainclass=Wrong\n"
     "arguments=wrong\n"
     "tovel-options=-Xt\n"
     "[ArgOptions]\n"
     "tovel-options=-Xwrong\n"
     "app.modulepath=wrong\n",
     {"-Xt", "{app-path}"},
     false,
     false},
};

TEST_F(ZarnConfigTest, ArgumentsFollowTheConfiguredOrder) {
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.name);
        const CfgFile cfg = load(c.cfg);
        // Cleared after loading, so only the request's own warnings are counted.
        log.events.clear();
        Zarn zarn;
        zarn.setLibraryPath("/rt/libxelo.dylib").addArgument("/b/app").initFromConfigFile(cfg);

        std::vector<std::string> expected{"/b/app"};
        for (const std::string& arg : c.expected) {
            expected.push_back(fill(arg));
        }
        const Block block = makeBlock(zarn);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(expected, blockArguments(*block));
        EXPECT_EQ("/rt/libxelo.dylib", std::string(block->libraryPath));

        const std::vector<LogEvent> warnings = log.withLevel("WARNING");
        ASSERT_EQ(c.splashWarning ? 1u : 0u, warnings.size());
        if (c.splashWarning) {
            EXPECT_EQ("Splash property ignored. File \"" + missingPath() + "\" not found",
                      warnings[0].message);
            EXPECT_EQ("initFromConfigFile", warnings[0].functionName);
        }
        EXPECT_EQ(c.withSplash, zarn.isWithSplash());
    }
}

// The checker's warnings rely on ConfigReads: a property changes the
// request's arguments exactly in the section named there (the runtime
// directory is the application launcher's), with every value or only the
// last as stated.
TEST_F(ZarnConfigTest, ReadsWhatConfigReadsStatesAndNothingElse) {
    // A request with no path or arguments, so its arguments come from the configuration alone.
    const auto argumentsOf = [](const CfgFile& cfg) {
        Zarn zarn;
        return zarn.initFromConfigFile(cfg).getArguments();
    };
    const auto holding = [](const std::vector<std::string>& args, const std::string& text) {
        return std::any_of(args.begin(), args.end(), [&](const std::string& arg) {
            return arg.find(text) != std::string::npos;
        });
    };
    // Existing files, so that a splash counts.
    const std::string first = splashPath();
    const std::string last = dir.path("last.png");
    std::ofstream(last) << "image";
    // Arguments from an empty configuration, namely what the request always adds; a property that
    // is not read must leave exactly this.
    const std::vector<std::string> none = argumentsOf(CfgFile());

    for (const SectionId& section : SectionName::all) {
        for (const PropertyId& property : PropertyName::all) {
            SCOPED_TRACE(std::string(section.name()) + " " + property.name());
            const auto read = std::find_if(
                std::begin(ConfigReads::all), std::end(ConfigReads::all), [&](const ConfigRead& r) {
                    return r.section == section && r.property == property;
                });
            CfgFile cfg;
            // Both values name existing files so a splash is accepted. The last value must always
            // appear, and the first only when the read takes every value.
            cfg.setPropertyValue(section, property, {first, last});
            const std::vector<std::string> args = argumentsOf(cfg);

            // The runtime directory is listed among the reads but belongs to the application
            // launcher, so the request must ignore it.
            const bool runtimeDir = property == ConfigReads::runtimeDir.property &&
                                    section == ConfigReads::runtimeDir.section;
            if (read == std::end(ConfigReads::all) || runtimeDir) {
                EXPECT_EQ(args, none);
            } else {
                EXPECT_TRUE(holding(args, last));
                EXPECT_EQ(holding(args, first), read->everyValue);
            }
        }
    }
}

// --- Launching the stand-in runtime --------------------------------------

class ZarnLaunchTest : public ::testing::Test {
protected:
    std::string recordPath() const { return dir.path("record"); }

    // The raw message of the launch's failure; empty when it succeeded.
    static std::string launchFailure(Zarn& zarn) {
        // Only ZeltErrorBase is turned into its raw message; any other exception still fails the
        // test.
        try {
            zarn.launch();
        } catch (const ZeltErrorBase& e) {
            return e.rawMessage();
        }
        return "";
    }

    static bool isStandinLoaded() {
        // RTLD_NOLOAD only checks whether the library is already loaded; a handle found that way
        // is closed to drop the reference it added.
        void* handle = ::dlopen(ZELT_STANDIN_PATH, RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

    const TempDir dir{"zelt-zarn"};
};

TEST_F(ZarnLaunchTest, LaunchRunsTheEntryPointAndJudgesItsResult) {
    const struct {
        const char* result;
        const char* failure;
    } cases[] = {{"0", ""}, {"1", "Failed to launch ZARN"}, {"-1", "Failed to launch ZARN"}};
    RecordingAppender log;
    const ScopedDefaultAppender logTo(log);
    const ScopedEnv record("XELO_STANDIN_RECORD", recordPath().c_str());
    Zarn zarn;
    zarn.setLibraryPath(ZELT_STANDIN_PATH).addArgument("/b/app").addArgument("x\ny");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        std::filesystem::remove(recordPath());
        const ScopedEnv result("XELO_STANDIN_RESULT", c.result);
        EXPECT_EQ(c.failure, launchFailure(zarn));
        const StandinRecord calls = readStandinRecord(recordPath());
        ASSERT_EQ(1u, calls.calls.size());
        // An argument holding a newline reaches the runtime unchanged.
        EXPECT_EQ(std::vector<std::string>({"/b/app", "x\ny"}), calls.calls[0].args);
        EXPECT_FALSE(isStandinLoaded());
    }
    EXPECT_TRUE(log.hasMessage(std::string("ZARN library: \"") + ZELT_STANDIN_PATH + "\""));
}

TEST_F(ZarnLaunchTest, LaunchFailsBeforeTheEntryPointWhenTheLibraryIsMissing) {
    const ScopedEnv record("XELO_STANDIN_RECORD", recordPath().c_str());
    Zarn zarn;
    zarn.setLibraryPath(dir.path("libxelo.dylib")).addArgument("/b/app");
    // rfind from position 0 tests for a prefix; the text after "Error: " is not checked.
    EXPECT_EQ(0u, launchFailure(zarn).rfind(
                      "dlopen(" + dir.path("libxelo.dylib") + ") failed. Error: ", 0));
    // An empty record shows the entry point was never reached.
    EXPECT_TRUE(readStandinRecord(recordPath()).calls.empty());
}

}  // namespace
