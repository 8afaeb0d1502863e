// Reading a file's format and architectures from its fixed headers.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CraftedHeaders.h"
#include "check/BinaryArchitectures.h"
#include "testing/TempDir.h"

namespace {

using Format = BinaryArchitectures::Format;
using Names = std::vector<std::string>;

// The damage message given whenever the bytes end before a fixed header is complete. Cases compare
// against it whole.
const std::string cutShort = "the header is cut short by the file's end";

// Reduces a reading to its names in order, so the cases can state architectures as plain strings.
Names namesOf(const BinaryArchitectures& binary) {
    Names names;
    for (const Architecture& architecture : binary.architectures) {
        names.push_back(architecture.name);
    }
    return names;
}

// One expected reading. damage defaults to none and universal to false, so a whole thin header
// lists only four fields.
struct HeaderCase {
    const char* what;
    std::string header;
    Format format;
    Names names;
    std::vector<std::string> damage = {};
    bool universal = false;
};

// Compares all four results: format, the universal flag, the names in order, and the damage
// messages in order.
void expectRead(const HeaderCase& c, const BinaryArchitectures& binary) {
    EXPECT_EQ(binary.format, c.format);
    EXPECT_EQ(binary.universal, c.universal);
    EXPECT_EQ(namesOf(binary), c.names);
    EXPECT_EQ(binary.damage, c.damage);
}

TEST(BinaryArchitectures, ThinMachOInBothWidthsAndByteOrders) {
    // Width and byte order come from the magic alone, so even four bytes are known as Mach-O. Full
    // headers are 32 bytes for 64-bit and 28 for 32-bit, so 31 and 27 bytes read as cut short and
    // give no name. An unknown CPU is named by its value in eight upper-case hex digits. Bytes
    // after the header change nothing.
    const HeaderCase cases[] = {
        {"64-bit little-endian", machOHeader(machOArm64), Format::MachO, {"arm64"}},
        {"64-bit big-endian", machOHeader(machOPowerPc64, 0, true, true), Format::MachO, {"ppc64"}},
        {"32-bit little-endian",
         machOHeader(machOX86, machOSubtypeX86All, false),
         Format::MachO,
         {"i386"}},
        {"32-bit big-endian", machOHeader(machOPowerPc, 0, false, true), Format::MachO, {"ppc"}},
        {"x86_64", machOHeader(machOX86_64, machOSubtypeX86All), Format::MachO, {"x86_64"}},
        {"x86_64h", machOHeader(machOX86_64, machOSubtypeX86_64H), Format::MachO, {"x86_64h"}},
        {"arm64e with its capability bits",
         machOHeader(machOArm64, machOSubtypeArm64e | machOSubtypePtrAuthAbi),
         Format::MachO,
         {"arm64e"}},
        {"armv7", machOHeader(machOArm, machOSubtypeArmV7, false), Format::MachO, {"armv7"}},
        {"arm64_32", machOHeader(machOArm64_32, 1, false), Format::MachO, {"arm64_32"}},
        {"unknown CPU", machOHeader(0x0100002A), Format::MachO, {"cpu 0x0100002A"}},
        {"64-bit header cut one byte short",
         machOHeader(machOArm64).substr(0, 31),
         Format::MachO,
         {},
         {cutShort}},
        {"32-bit header cut one byte short",
         machOHeader(machOX86, 3, false).substr(0, 27),
         Format::MachO,
         {},
         {cutShort}},
        {"magic only", machOHeader(machOArm64).substr(0, 4), Format::MachO, {}, {cutShort}},
        {"trailing bytes",
         machOHeader(machOX86_64) + std::string(5000, '\xFF'),
         Format::MachO,
         {"x86_64"}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The file size given is the header's own length, since thin headers have no slices to
        // bound.
        expectRead(c, architecturesOfHeader(c.header, c.header.size()));
    }
}

TEST(BinaryArchitectures, ElfInBothClassesAndByteOrders) {
    // Names follow both machine and class: aarch64 is called arm64, ppc64 in little-endian order
    // is ppc64le, and x86_64 in the 32-bit class is x32. Full headers are 64 bytes for the 64-bit
    // class and 52 for the 32-bit one, so 63 and 51 are cut short. Bytes 4 and 5 of the
    // identification hold the class and the byte order, so a 5-byte prefix ends just before the
    // byte order.
    const HeaderCase cases[] = {
        {"64-bit little-endian x86_64", elfHeader(elfMachineX86_64), Format::Elf, {"x86_64"}},
        {"aarch64, named as macOS does", elfHeader(elfMachineAarch64), Format::Elf, {"arm64"}},
        {"64-bit big-endian", elfHeader(elfMachinePpc64, true, true), Format::Elf, {"ppc64"}},
        {"64-bit little-endian ppc64", elfHeader(elfMachinePpc64), Format::Elf, {"ppc64le"}},
        {"32-bit little-endian", elfHeader(elfMachine386, false), Format::Elf, {"i386"}},
        {"32-bit x86_64 is x32", elfHeader(elfMachineX86_64, false), Format::Elf, {"x32"}},
        {"32-bit big-endian riscv",
         elfHeader(elfMachineRiscV, false, true),
         Format::Elf,
         {"riscv32"}},
        {"unknown machine", elfHeader(0xBEEF, true, true), Format::Elf, {"cpu 0xBEEF"}},
        {"64-bit header cut one byte short",
         elfHeader(elfMachineX86_64).substr(0, 63),
         Format::Elf,
         {},
         {cutShort}},
        {"32-bit header cut one byte short",
         elfHeader(elfMachine386, false).substr(0, 51),
         Format::Elf,
         {},
         {cutShort}},
        {"identification cut before the byte order",
         elfHeader(elfMachine386).substr(0, 5),
         Format::Elf,
         {},
         {cutShort}},
        {"unknown class",
         elfHeader(elfMachineX86_64).replace(4, 1, "\x03"),
         Format::Elf,
         {},
         {"the ELF header names no known class and byte order"}},
        {"unknown byte order",
         elfHeader(elfMachineX86_64).replace(5, 1, std::string(1, '\0')),
         Format::Elf,
         {},
         {"the ELF header names no known class and byte order"}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectRead(c, architecturesOfHeader(c.header, c.header.size()));
    }
}

TEST(BinaryArchitectures, UniversalSlicesFromTheTableAndWithinTheFile) {
    // 5 << 32 is 0x500000000, an offset only the 64-bit table can express and far past fileSize.
    const std::uint64_t big = std::uint64_t(5) << 32;  // beyond what 32 bits can say
    std::vector<UniversalSlice> most;
    // Fills the table exactly to maxUniversalSlices. The messages below show that this limit is
    // 32. Each entry is 0x10 bytes at 0x4000, well inside fileSize.
    for (std::uint32_t i = 0; i < maxUniversalSlices; ++i) {
        most.push_back({machOArm64, 0, 0x4000, 0x10});
    }
    // Every universal case is bounded by this size. A slice at 0x8000 of 0x8000 bytes ends exactly
    // at 0x10000 and is whole; one byte more and it reaches past.
    const std::uint64_t fileSize = 0x10000;
    // Slices are numbered from 1 in messages, and a damaged slice is dropped while the others keep
    // their names. In the wrap case, 0x4000 plus 2^64 - 1 - 0x100 overflows to 0x3EFF, which a
    // plain sum would place inside the file. A count over the limit gives no names at all. 8 + 20
    // + 19 is the 8-byte header, one whole 20-byte entry and 19 bytes of the next; this is cut
    // short with even the first slice unnamed. 7 bytes end inside the count itself.
    const HeaderCase cases[] = {
        {"two slices, in the table's order",
         universalHeader({{machOX86_64, 3, 0x4000, 0x1000}, {machOArm64, 0, 0x8000, 0x8000}}),
         Format::MachO,
         {"x86_64", "arm64"},
         {},
         true},
        {"the 64-bit table",
         universalHeader({{machOArm64, 2, 0x4000, 0x1000}, {machOX86, 3, 0xC000, 0x4000}}, true),
         Format::MachO,
         {"arm64e", "i386"},
         {},
         true},
        {"a slice that ends one byte past the file",
         universalHeader({{machOX86_64, 3, 0x4000, 0x1000}, {machOArm64, 0, 0x8000, 0x8001}}),
         Format::MachO,
         {"x86_64"},
         {"slice 2 (arm64) reaches past the file's end"},
         true},
        {"a slice that begins past the file",
         universalHeader({{machOArm64, 0, fileSize + 1, 0}}),
         Format::MachO,
         {},
         {"slice 1 (arm64) reaches past the file's end"},
         true},
        {"a 64-bit offset beyond 4 GiB",
         universalHeader({{machOX86_64, 3, big, 0x10}}, true),
         Format::MachO,
         {},
         {"slice 1 (x86_64) reaches past the file's end"},
         true},
        {"offset and size whose sum wraps around",
         universalHeader({{machOArm64, 0, 0x4000, ~std::uint64_t{0} - 0x100}}, true),
         Format::MachO,
         {},
         {"slice 1 (arm64) reaches past the file's end"},
         true},
        {"no slice",
         universalHeader({}),
         Format::MachO,
         {},
         {"the universal header lists no slice"},
         true},
        {"the most slices",
         universalHeader(most),
         Format::MachO,
         Names(most.size(), "arm64"),
         {},
         true},
        {"one slice too many",
         universalHeader(most, false, maxUniversalSlices + 1),
         Format::MachO,
         {},
         {"the universal header lists 33 slices, more than the 32 a file holds"},
         true},
        {"a huge count",
         universalHeader({}, true, 0xFFFFFFFF),
         Format::MachO,
         {},
         {"the universal header lists 4294967295 slices, more than the 32 a file holds"},
         true},
        {"a Java class file's version as the count",
         universalHeader({}, false, 52) + std::string(100, 'j'),
         Format::MachO,
         {},
         {"the universal header lists 52 slices, more than the 32 a file holds"},
         true},
        {"a table cut by the file's end",
         universalHeader({{machOArm64, 0, 0x4000, 0x10}, {machOX86_64, 3, 0x8000, 0x10}})
             .substr(0, 8 + 20 + 19),
         Format::MachO,
         {},
         {cutShort},
         true},
        {"a count cut by the file's end",
         universalHeader({}).substr(0, 7),
         Format::MachO,
         {},
         {cutShort},
         true},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Checked against fileSize, not the header's length, so slice bounds apply.
        expectRead(c, architecturesOfHeader(c.header, fileSize));
    }
}

TEST(BinaryArchitectures, AnythingElseIsOfUnknownFormat) {
    // None of these begins with an accepted magic, so each reads as Unknown with no architectures
    // and no damage; damage only follows a recognized format. The ELG literal is split because a
    // hex escape is greedy: written as one string, \x7FE would become a single escape.
    for (const std::string& header :
         {std::string(), std::string("\xFE\xED\xFA"), std::string("#!/bin/sh\nexec java\n"),
          std::string("\x7F"
                      "ELG") +
              std::string(60, '\x02'),
          std::string(4096, '\0'),
          // The universal magic number in the wrong byte order.
          std::string("\xBE\xBA\xFE\xCA") + std::string(60, '\x01')}) {
        SCOPED_TRACE(header);
        const BinaryArchitectures binary = architecturesOfHeader(header, header.size());
        EXPECT_EQ(binary.format, Format::Unknown);
        EXPECT_EQ(binary.architectures.size(), 0u);
        EXPECT_EQ(binary.damage.size(), 0u);
        EXPECT_EQ(formatName(binary), "unknown");
    }
}

// Two architectures of one format are the same when each loads the other's
// code: the Mach-O subtype does not count, ELF's class and byte order do.
TEST(BinaryArchitectures, CpuTellsLoadableArchitecturesApart) {
    // at() throws if the reader found no architecture, which fails the test rather than reading
    // out of range.
    auto cpuOf = [](const std::string& header) {
        return architecturesOfHeader(header, header.size()).architectures.at(0).cpu;
    };
    EXPECT_EQ(cpuOf(machOHeader(machOArm64)), cpuOf(machOHeader(machOArm64, machOSubtypeArm64e)));
    // Subtypes 3 and 8 of x86_64 share one cpu. The 32-bit arm64_32 and ELF's 32-bit class of
    // x86_64 each differ from their 64-bit kin.
    EXPECT_EQ(cpuOf(machOHeader(machOX86_64, 3)), cpuOf(machOHeader(machOX86_64, 8)));
    EXPECT_NE(cpuOf(machOHeader(machOArm64)), cpuOf(machOHeader(machOX86_64)));
    EXPECT_NE(cpuOf(machOHeader(machOArm64)), cpuOf(machOHeader(machOArm64_32, 1, false)));
    EXPECT_NE(cpuOf(elfHeader(elfMachineX86_64)), cpuOf(elfHeader(elfMachineX86_64, false)));
    EXPECT_NE(cpuOf(elfHeader(elfMachinePpc64)), cpuOf(elfHeader(elfMachinePpc64, true, true)));
    EXPECT_EQ(cpuOf(elfHeader(elfMachineAarch64)), cpuOf(elfHeader(elfMachineAarch64)));
}

TEST(BinaryArchitectures, FormatNames) {
    const std::string thin = machOHeader(machOArm64);
    const std::string universal = universalHeader({{machOArm64, 0, 0x4000, 1}});
    const std::string elf = elfHeader(elfMachineX86_64);
    EXPECT_EQ(formatName(architecturesOfHeader(thin, thin.size())), "Mach-O");
    // The size 0x5000 puts the 1-byte slice at 0x4000 inside the file, so the reading is undamaged
    // and named as universal.
    EXPECT_EQ(formatName(architecturesOfHeader(universal, 0x5000)), "Mach-O universal");
    EXPECT_EQ(formatName(architecturesOfHeader(elf, elf.size())), "ELF");
}

// Binary mode writes NUL and 0xFF bytes unchanged. The stream is a temporary, so it is flushed and
// closed before the path is returned.
std::string writeFile(const TempDir& dir, const std::string& name, const std::string& content) {
    const std::string path = dir.path(name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The file's own size bounds the slices: a slice that ends at the file's
// last byte is whole.
TEST(BinaryArchitectures, ReadsTheFilesHeaderAndSize) {
    const TempDir dir("zelt-arch");
    std::string universal =
        universalHeader({{machOX86_64, 3, 0x100, 0x100}, {machOArm64, 0, 0x200, 0x1E00}});
    // Padding to 0x2000 bytes makes the arm64 slice, 0x200 + 0x1E00, end exactly at the file's
    // last byte.
    universal.resize(0x2000, '\0');
    const BinaryArchitectures whole = readBinaryArchitectures(writeFile(dir, "whole", universal));
    EXPECT_EQ(namesOf(whole), (Names{"x86_64", "arm64"}));
    EXPECT_EQ(whole.damage.size(), 0u);

    // At 0x1FFF bytes the same slice reaches one byte past the end, so only x86_64 keeps its name.
    universal.pop_back();
    const BinaryArchitectures cut = readBinaryArchitectures(writeFile(dir, "cut", universal));
    EXPECT_EQ(namesOf(cut), Names{"x86_64"});
    EXPECT_EQ(cut.damage, std::vector<std::string>{"slice 2 (arm64) reaches past the file's end"});

    // Cut short by the file's end, not by the reader.
    const BinaryArchitectures shortMachO = readBinaryArchitectures(
        writeFile(dir, "short-macho", machOHeader(machOArm64).substr(0, 20)));
    EXPECT_EQ(shortMachO.damage, std::vector<std::string>{cutShort});
    const BinaryArchitectures shortElf = readBinaryArchitectures(
        writeFile(dir, "short-elf", elfHeader(elfMachineX86_64).substr(0, 60)));
    EXPECT_EQ(shortElf.damage, std::vector<std::string>{cutShort});

    // A header followed by far more than is read.
    const std::string large = elfHeader(elfMachineAarch64) + std::string(1 << 20, '\x55');
    // The name still comes out as arm64, so the filler does not disturb the reading.
    EXPECT_EQ(namesOf(readBinaryArchitectures(writeFile(dir, "large", large))), Names{"arm64"});
}

TEST(BinaryArchitectures, OnlyARegularFileIsRead) {
    const TempDir dir("zelt-arch");
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0644), 0);
    // Even one whose writer has put a header, and all that is read, into it.
    ASSERT_EQ(mkfifo(dir.path("fed").c_str(), 0644), 0);
    // With O_RDWR the open does not wait for a reader, as a write-only open of a FIFO would.
    // O_NONBLOCK keeps the write from waiting either.
    const int writer = ::open(dir.path("fed").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_NE(writer, -1);
    const std::string header =
        elfHeader(elfMachineX86_64) + std::string(architectureHeaderBytes, 'x');
    // The whole write must go in, or the fed case would only repeat the empty FIFO.
    ASSERT_EQ(::write(writer, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // A missing path, a directory, an empty FIFO, a FIFO holding a valid header and a device that
    // never ends: each reads as Unknown with no architectures.
    for (const std::string& path : {dir.path("missing"), dir.path(), dir.path("fifo"),
                                    dir.path("fed"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const BinaryArchitectures binary = readBinaryArchitectures(path);
        EXPECT_EQ(binary.format, Format::Unknown);
        EXPECT_EQ(binary.architectures.size(), 0u);
    }
    ::close(writer);
}

TEST(BinaryArchitectures, RealFilesOfThisBuildHoldItsProcessor) {
    for (const char* path : {ZELT_CHECK_TESTS_PATH, ZELT_STANDIN_PATH, ZELT_LAUNCHER_PATH}) {
        SCOPED_TRACE(path);
        const BinaryArchitectures binary = readBinaryArchitectures(path);
        // A prefix compare, so "Mach-O universal" still matches a build format of "Mach-O". Each
        // file must also be undamaged and list the build's architecture somewhere among its names.
        EXPECT_EQ(formatName(binary).substr(0, buildFormat().size()), buildFormat());
        EXPECT_EQ(binary.damage.size(), 0u);
        const Names names = namesOf(binary);
        EXPECT_NE(std::find(names.begin(), names.end(), buildArchitecture()), names.end());
    }
}

}  // namespace
