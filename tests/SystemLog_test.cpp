// The records the system-log service forms, as a logger on /dev/log receives
// them, for texts that a naive use of syslog(3) would mangle or lose.

#include <syslog.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/SystemLog.h"
#include "testing/SystemLogCapture.h"
#include "testing/TempDir.h"

namespace {

struct HostileText {
    const char* name;
    std::string text;
    std::string recorded;  // the record's text
};

const std::size_t cap = SystemLog::maxRecordBytes;

// A failure line of `bytes` bytes, as a runtime directory of any length
// makes it.
std::string lineOfBytes(std::size_t bytes) {
    const std::string start = "Failed to find ZARN in \"/";
    const std::string end = "\" directory.";
    return start + std::string(bytes - start.size() - end.size(), 'd') + end;
}

// The writer run with a logger on /dev/log, leaving `text` under `ident`.
LoggedRun logText(const std::string& ident, const std::string& text) {
    const TempDir dir("zelt-syslog-text");
    const std::string textFile = dir.path("text");
    std::ofstream(textFile, std::ios::binary) << text;
    return runWithPrivateDevLog({ZELT_SYSTEM_LOG_WRITER_PATH, ident, textFile},
                                inheritedEnvironment());
}

std::string bytesFrom0x80() {
    std::string bytes;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Each text leaves one record: whole up to the cap, its start and "..." beyond.
TEST(SystemLog, HostileTextLeavesOneRecord) {
    const HostileText cases[] = {
        {"conversions", "100% of %s %n %x %% %", "100% of %s %n %x %% %"},
        {"bytes from 0x80 up", "Error opening \"/Apps/" + bytesFrom0x80() + ".cfg\" file",
         "Error opening \"/Apps/" + bytesFrom0x80() + ".cfg\" file"},
        {"just under the cap", lineOfBytes(cap - 1), lineOfBytes(cap - 1)},
        {"at the cap", lineOfBytes(cap), lineOfBytes(cap)},
        {"one byte over the cap", lineOfBytes(cap + 1), lineOfBytes(cap + 1).substr(0, cap) + "..."},
        // One datagram this long is more than the socket's send buffer takes.
        {"300 KB", lineOfBytes(300 * 1000), lineOfBytes(300 * 1000).substr(0, cap) + "..."},
        // "é" is C3 A9: the cap falls between its two bytes.
        {"character across the cap", std::string(cap - 1, 'a') + "\xC3\xA9 end",
         std::string(cap - 1, 'a') + "..."},
        // U+1F600 is F0 9F 98 80: the cap falls after its third byte.
        {"last byte of a character beyond the cap", std::string(cap - 3, 'a') + "\xF0\x9F\x98\x80",
         std::string(cap - 3, 'a') + "..."},
        // Bytes that are no UTF-8 sequence are cut at the cap all the same.
        {"continuation bytes across the cap", std::string(cap + 8, '\x80'),
         std::string(cap, '\x80') + "..."},
    };
    for (const HostileText& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const LoggedRun logged = logText("Notes", hostile.text);
        if (!logged.skipped.empty()) {
            GTEST_SKIP() << logged.skipped;
        }
        EXPECT_EQ(logged.process.exitStatus, 0) << logged.process.err;
        EXPECT_EQ(logged.records, (std::vector<SystemLogRecord>{
                                      {LOG_USER | LOG_ERR, "Notes", logged.pid, hostile.recorded}}));
    }
}

TEST(SystemLog, EmptyIdentLeavesTheNameToTheSystem) {
    const LoggedRun logged = logText("", "text");
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }
    EXPECT_EQ(logged.records, (std::vector<SystemLogRecord>{
                                  {LOG_USER | LOG_ERR, "zelt_system_log_writer", logged.pid,
                                   "text"}}));
}

}  // namespace
