/*
 * Identifies a binary's format from its first four bytes, read big-endian, and records each
 * architecture it holds along with any header damage. architecturesOfHeader dispatches on that
 * magic number to readThinMachO, readUniversal or readElf. Each of these appends to the same
 * BinaryArchitectures, and when its header is too short or malformed it adds a damage text and
 * returns. readBinaryArchitectures reads at most architectureHeaderBytes of a regular file and
 * passes those bytes along with the file's full size, which only readUniversal uses to bound
 * slices. Names come from machOName or elfName, which fall back to a hex CPU number.
 */
#include "check/BinaryArchitectures.h"

#include <cstdio>
#include <istream>
#include <utility>

#include "base/InputFile.h"

namespace {

// The first four bytes of a file, read as a big-endian number.
constexpr std::uint32_t machOMagic32 = 0xFEEDFACE;
// A Mach-O file stored little-endian shows its magic byte-reversed when read big-endian, so these
// two mark little-endian thin files.
constexpr std::uint32_t machOMagic32Swapped = 0xCEFAEDFE;
constexpr std::uint32_t machOMagic64 = 0xFEEDFACF;
constexpr std::uint32_t machOMagic64Swapped = 0xCFFAEDFE;
constexpr std::uint32_t universalMagic = 0xCAFEBABE;    // 32-bit slice table
constexpr std::uint32_t universalMagic64 = 0xCAFEBABF;  // 64-bit slice table
constexpr std::uint32_t elfMagic = 0x7F454C46;          // "\x7F" "ELF"

// Mach-O: the CPU type, whose high byte flags its 64-bit variants, and the
// subtype, whose high byte holds capability bits.
constexpr std::uint32_t cpuAbi64 = 0x01000000;
// Or-ed with cpuArm by machOName to name arm64_32.
constexpr std::uint32_t cpuAbi64_32 = 0x02000000;
constexpr std::uint32_t cpuX86 = 7;
constexpr std::uint32_t cpuArm = 12;
constexpr std::uint32_t cpuPowerPc = 18;
// Keeps the low 24 bits, so the capability bits in the subtype's high byte do not change the name
// chosen.
constexpr std::uint32_t cpuSubtypeMask = 0x00FFFFFF;
constexpr std::uint32_t subtypeX86_64Haswell = 8;
constexpr std::uint32_t subtypeArm64e = 2;
constexpr std::uint32_t subtypeArmV6 = 6;
constexpr std::uint32_t subtypeArmV7 = 9;
constexpr std::uint32_t subtypeArmV7s = 11;
constexpr std::uint32_t subtypeArmV7k = 12;

// ELF: identification bytes and machines.
constexpr std::size_t elfClassAt = 4;
constexpr std::size_t elfDataAt = 5;
constexpr std::size_t elfMachineAt = 18;
constexpr unsigned char elfClass32 = 1;
constexpr unsigned char elfClass64 = 2;
constexpr unsigned char elfDataLittle = 1;
constexpr unsigned char elfDataBig = 2;
constexpr std::uint32_t elf386 = 3;
constexpr std::uint32_t elfPowerPc = 20;
constexpr std::uint32_t elfPowerPc64 = 21;
constexpr std::uint32_t elfS390 = 22;
constexpr std::uint32_t elfArm = 40;
constexpr std::uint32_t elfX86_64 = 62;
constexpr std::uint32_t elfAarch64 = 183;
constexpr std::uint32_t elfRiscV = 243;

// Header sizes: a file shorter than its header is cut short.
constexpr std::size_t machOHeader32Bytes = 28;
constexpr std::size_t machOHeader64Bytes = 32;
constexpr std::size_t elfHeader32Bytes = 52;
constexpr std::size_t elfHeader64Bytes = 64;
constexpr std::size_t universalHeaderBytes = 8;
// The reader uses only the first 16 (32-bit) or 24 (64-bit) bytes of an entry: CPU type, subtype,
// offset and size.
constexpr std::size_t sliceEntryBytes = 20;
constexpr std::size_t sliceEntry64Bytes = 32;

// The unsigned number of `width` bytes at `at`, which the caller has
// checked to lie within `bytes`.
std::uint64_t numberAt(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian) {
    // For example, bytes 01 02 with width 2 give 0x0102 big-endian; little-endian starts at the
    // last byte and gives 0x0201.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = bigEndian ? at + i : at + width - 1 - i;
        value = value << 8 | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

std::uint32_t word(std::string_view bytes, std::size_t at, bool bigEndian) {
    return static_cast<std::uint32_t>(numberAt(bytes, at, 4, bigEndian));
}

std::string hexName(std::uint32_t value, int digits) {
    char text[16];
    // "cpu 0x" plus at most 8 hex digits and the terminator needs 15 bytes, within the 16 of text.
    std::snprintf(text, sizeof text, "cpu 0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string armName(std::uint32_t subtype) {
    switch (subtype) {
        case subtypeArmV6:
            return "armv6";
        case subtypeArmV7:
            return "armv7";
        case subtypeArmV7s:
            return "armv7s";
        case subtypeArmV7k:
            return "armv7k";
        default:
            return "arm";
    }
}

std::string machOName(std::uint32_t cpuType, std::uint32_t cpuSubtype) {
    // Only the subtype is masked. cpuType is matched whole, so its ABI flags select the case:
    // cpuArm|cpuAbi64 with subtype 2 is "arm64e".
    const std::uint32_t subtype = cpuSubtype & cpuSubtypeMask;
    switch (cpuType) {
        case cpuX86:
            return "i386";
        case cpuX86 | cpuAbi64:
            return subtype == subtypeX86_64Haswell ? "x86_64h" : "x86_64";
        case cpuArm:
            return armName(subtype);
        case cpuArm | cpuAbi64:
            return subtype == subtypeArm64e ? "arm64e" : "arm64";
        case cpuArm | cpuAbi64_32:
            return "arm64_32";
        case cpuPowerPc:
            return "ppc";
        case cpuPowerPc | cpuAbi64:
            return "ppc64";
        default:
            // Eight digits because Mach-O CPU types use the high byte for their ABI flags.
            return hexName(cpuType, 8);
    }
}

// Linux and Debian call 64-bit Arm "aarch64" and "arm64"; macOS only
// "arm64", the name this report uses for both formats.
std::string elfName(std::uint32_t machine, bool is64, bool bigEndian) {
    switch (machine) {
        case elf386:
            return "i386";
        case elfX86_64:
            return is64 ? "x86_64" : "x32";
        case elfAarch64:
            return "arm64";
        case elfArm:
            return "arm";
        case elfPowerPc:
            return "ppc";
        case elfPowerPc64:
            return bigEndian ? "ppc64" : "ppc64le";
        case elfS390:
            return is64 ? "s390x" : "s390";
        case elfRiscV:
            return is64 ? "riscv64" : "riscv32";
        default:
            // Four digits because ELF machines are 16-bit.
            return hexName(machine, 4);
    }
}

// Shared by every reader for a header that ends before a field it needs.
const char* cutShort = "the header is cut short by the file's end";

void readThinMachO(std::string_view header, bool is64, bool bigEndian,
                   BinaryArchitectures& binary) {
    if (header.size() < (is64 ? machOHeader64Bytes : machOHeader32Bytes)) {
        binary.damage.emplace_back(cutShort);
        return;
    }
    // The CPU type is at byte 4 and the subtype at byte 8. The subtype only affects the name,
    // never the cpu.
    const std::uint32_t cpuType = word(header, 4, bigEndian);
    binary.architectures.push_back({machOName(cpuType, word(header, 8, bigEndian)), cpuType});
}

// Each slice's CPU type comes from the universal header's own table; a slice
// is never read, and one that would reach past the file's end is damage.
void readUniversal(std::string_view header, std::uint64_t fileSize, bool is64,
                   BinaryArchitectures& binary) {
    // Set before any check, so formatName reports "Mach-O universal" even for a damaged universal
    // header.
    binary.universal = true;
    if (header.size() < universalHeaderBytes) {
        binary.damage.emplace_back(cutShort);
        return;
    }
    // The universal header and its slice table are read big-endian whatever the slices' own byte
    // order.
    const std::uint32_t count = word(header, 4, true);
    if (count == 0) {
        binary.damage.emplace_back("the universal header lists no slice");
        return;
    }
    // Bounding count first keeps count * entryBytes at or below 32 * 32 = 1024 bytes, the slice
    // table that architectureHeaderBytes allows for.
    if (count > maxUniversalSlices) {
        binary.damage.emplace_back("the universal header lists " + std::to_string(count) +
                                   " slices, more than the " + std::to_string(maxUniversalSlices) +
                                   " a file holds");
        return;
    }
    const std::size_t entryBytes = is64 ? sliceEntry64Bytes : sliceEntryBytes;
    // For example, 2 slices in a 64-bit table need 8 + 2 * 32 = 72 bytes.
    if (header.size() < universalHeaderBytes + count * entryBytes) {
        binary.damage.emplace_back(cutShort);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = universalHeaderBytes + i * entryBytes;
        const std::size_t width = is64 ? 8 : 4;
        const std::uint32_t cpuType = word(header, at, true);
        const std::uint64_t offset = numberAt(header, at + 8, width, true);
        const std::uint64_t size = numberAt(header, at + 8 + width, width, true);
        Architecture architecture{machOName(cpuType, word(header, at + 4, true)), cpuType};
        // Checking offset first keeps fileSize - offset from wrapping, and comparing size against
        // the remainder avoids adding two 64-bit values. With fileSize 1000, offset 900 and size
        // 200: 200 > 100, so the slice is damage. The loop still reads the remaining slices.
        if (offset > fileSize || size > fileSize - offset) {
            // Slices are numbered from 1 for the reader of the message.
            binary.damage.push_back("slice " + std::to_string(i + 1) + " (" + architecture.name +
                                    ") reaches past the file's end");
        } else {
            binary.architectures.push_back(std::move(architecture));
        }
    }
}

void readElf(std::string_view header, BinaryArchitectures& binary) {
    // The class and data bytes at 4 and 5 need 6 bytes before they can be checked.
    if (header.size() < elfDataAt + 1) {
        binary.damage.emplace_back(cutShort);
        return;
    }
    const unsigned char elfClass = static_cast<unsigned char>(header[elfClassAt]);
    const unsigned char data = static_cast<unsigned char>(header[elfDataAt]);
    if ((elfClass != elfClass32 && elfClass != elfClass64) ||
        (data != elfDataLittle && data != elfDataBig)) {
        binary.damage.emplace_back("the ELF header names no known class and byte order");
        return;
    }
    const bool is64 = elfClass == elfClass64;
    const bool bigEndian = data == elfDataBig;
    // The full header length also covers the machine field at bytes 18 and 19.
    if (header.size() < (is64 ? elfHeader64Bytes : elfHeader32Bytes)) {
        binary.damage.emplace_back(cutShort);
        return;
    }
    const auto machine = static_cast<std::uint32_t>(numberAt(header, elfMachineAt, 2, bigEndian));
    // ELF machines fit in 16 bits: the class and the byte order go above them.
    const std::uint32_t cpu = machine | (is64 ? 1u << 16 : 0u) | (bigEndian ? 1u << 17 : 0u);
    binary.architectures.push_back({elfName(machine, is64, bigEndian), cpu});
}

}  // namespace

BinaryArchitectures architecturesOfHeader(std::string_view header, std::uint64_t fileSize) {
    BinaryArchitectures binary;
    // Fewer than 4 bytes leaves the format Unknown with no damage, which architectureErrors
    // ignores for a launcher.
    if (header.size() < 4) {
        return binary;
    }
    // Read big-endian, a Mach-O magic number tells the file's byte order too.
    const std::uint32_t magic = word(header, 0, true);
    switch (magic) {
        case machOMagic32:
        case machOMagic32Swapped:
        case machOMagic64:
        case machOMagic64Swapped:
            binary.format = BinaryArchitectures::Format::MachO;
            readThinMachO(header, magic == machOMagic64 || magic == machOMagic64Swapped,
                          magic == machOMagic32 || magic == machOMagic64, binary);
            break;
        case universalMagic:
        case universalMagic64:
            binary.format = BinaryArchitectures::Format::MachO;
            readUniversal(header, fileSize, magic == universalMagic64, binary);
            break;
        case elfMagic:
            binary.format = BinaryArchitectures::Format::Elf;
            readElf(header, binary);
            break;
        // Any other magic number leaves the format Unknown.
        default:
            break;
    }
    return binary;
}

BinaryArchitectures readBinaryArchitectures(const std::string& path) {
    InputFile file(path, architectureHeaderBytes);
    // A path that does not name a regular file gives the default: Unknown format, no
    // architectures, no damage.
    if (file.kind() != InputFile::Regular) {
        return {};
    }
    // A failure sets the stream's bad state; what was read until then counts.
    std::istream in(&file);
    std::string header(architectureHeaderBytes, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // A file shorter than the buffer leaves a shorter header, which the readers then report as cut
    // short where needed.
    header.resize(static_cast<std::size_t>(in.gcount()));
    // Only a read error discards the bytes read so far; the file's end stopping the read does not.
    if (file.failure() == InputFile::ReadError) {
        return {};
    }
    // The file's own size, not the header's, bounds the slice offsets and sizes.
    return architecturesOfHeader(header, file.size());
}

std::string formatName(const BinaryArchitectures& binary) {
    switch (binary.format) {
        case BinaryArchitectures::Format::MachO:
            return binary.universal ? "Mach-O universal" : "Mach-O";
        case BinaryArchitectures::Format::Elf:
            return "ELF";
        case BinaryArchitectures::Format::Unknown:
            break;
    }
    return "unknown";
}
