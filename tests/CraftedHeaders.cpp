/*
 * Builds the raw bytes of Mach-O, universal and ELF headers so that tests can write files holding
 * only a header. Every integer field goes through numberBytes, which writes it in the byte order
 * the header asks for, and universal headers are written big-endian throughout. buildArchitecture
 * and buildFormat report the processor and format the compiler targets, so a test can craft a
 * header that matches the running build or differs from it.
 */
#include "CraftedHeaders.h"

std::string numberBytes(std::uint64_t value, std::size_t width, bool bigEndian) {
    std::string bytes(width, '\0');
    for (std::size_t i = 0; i < width; ++i) {
        // Byte i holds bits 8i to 8i+7 and sits at i for little-endian or mirrored for big-endian:
        // 0x0102 in 4 bytes gives 02 01 00 00 or 00 00 01 02.
        bytes[bigEndian ? width - 1 - i : i] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
}

std::string machOHeader(std::uint32_t cpuType, std::uint32_t cpuSubtype, bool is64,
                        bool bigEndian) {
    const std::uint32_t magic = is64 ? 0xFEEDFACF : 0xFEEDFACE;
    std::string header = numberBytes(magic, 4, bigEndian) + numberBytes(cpuType, 4, bigEndian) +
                         numberBytes(cpuSubtype, 4, bigEndian);
    // File type (an executable), load command count and size, flags.
    header += numberBytes(2, 4, bigEndian) + std::string(12, '\0');
    // 4 + 4 + 4 + 4 + 12 = 28 bytes so far; the 64-bit header adds these 4 for 32.
    if (is64) {
        header += std::string(4, '\0');  // reserved
    }
    return header;
}

std::string universalHeader(const std::vector<UniversalSlice>& slices, bool is64,
                            std::optional<std::uint32_t> count) {
    // count changes only the declared number, not the entries written, so a header can claim more
    // or fewer slices than it holds.
    std::string header = numberBytes(is64 ? 0xCAFEBABF : 0xCAFEBABE, 4, true) +
                         numberBytes(count.value_or(slices.size()), 4, true);
    // Offset and size take 8 bytes in the 64-bit table, making each entry 32 bytes there and 20 in
    // the 32-bit table.
    const std::size_t width = is64 ? 8 : 4;
    for (const UniversalSlice& slice : slices) {
        header += numberBytes(slice.cpuType, 4, true) + numberBytes(slice.cpuSubtype, 4, true) +
                  numberBytes(slice.offset, width, true) + numberBytes(slice.size, width, true) +
                  numberBytes(14, 4, true);  // alignment: 2^14
        if (is64) {
            header += std::string(4, '\0');  // reserved
        }
    }
    return header;
}

std::string elfHeader(std::uint16_t machine, bool is64, bool bigEndian) {
    std::string header =
        "\x7F"
        "ELF";
    header += static_cast<char>(is64 ? 2 : 1);
    header += static_cast<char>(bigEndian ? 2 : 1);
    header += '\x01';                        // version
    header += std::string(9, '\0');          // ABI and padding
    header += numberBytes(3, 2, bigEndian);  // a shared object
    header += numberBytes(machine, 2, bigEndian);
    // The 20 bytes written so far are padded with zeros to the full size.
    header.resize(is64 ? 64 : 52, '\0');
    return header;
}

std::string buildArchitecture() {
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "unknown";
#endif
}

// Any build not for an Apple platform counts as ELF.
std::string buildFormat() {
#if defined(__APPLE__)
    return "Mach-O";
#else
    return "ELF";
#endif
}
