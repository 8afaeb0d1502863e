#ifndef ZELT_CHECK_BINARYARCHITECTURES_H
#define ZELT_CHECK_BINARYARCHITECTURES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The processors a program or library holds code for, read from its fixed
// headers without loading it: a Mach-O file (32- or 64-bit, either byte
// order), a Mach-O universal file (one slice per architecture) or an ELF
// file. The file is untrusted: only its first bytes are read, and no offset
// it gives is followed.

struct Architecture {
    // As macOS names it: "arm64", "arm64e", "x86_64", "i386", ...; ELF's
    // aarch64 is "arm64" too. An unknown processor is "cpu 0x{hex}".
    std::string name;
    // Equal for two architectures of one format exactly when code of one
    // loads into a process of the other: a Mach-O CPU type without its
    // subtype (arm64e code loads into an arm64 process); for ELF the
    // machine with the class and the byte order.
    std::uint32_t cpu = 0;
};

struct BinaryArchitectures {
    enum class Format { Unknown, MachO, Elf };

    Format format = Format::Unknown;
    bool universal = false;
    // In the order of the header; a damaged slice is left out.
    std::vector<Architecture> architectures;
    // Why the header cannot be trusted whole (cut short, a slice beyond the
    // file's end, ...), each said for a person.
    std::vector<std::string> damage;
};

// A universal file holds a handful of slices; a count above this is no
// universal header (a Java class file begins with the same magic number,
// followed by a version of 45 or more).
constexpr std::uint32_t maxUniversalSlices = 32;
// The most that is read of a file: a universal header with its largest
// slice table.
constexpr std::size_t architectureHeaderBytes = 8 + std::size_t{maxUniversalSlices} * 32;

// The architectures described by `header`, the first bytes of a file of
// `fileSize` bytes (all of it, or at least architectureHeaderBytes).
BinaryArchitectures architecturesOfHeader(std::string_view header, std::uint64_t fileSize);

// The architectures of the file at `path`. Only a regular file is read, so
// a FIFO or a device cannot block or feed the reader; anything else, or a
// file that cannot be read, is of the Unknown format.
BinaryArchitectures readBinaryArchitectures(const std::string& path);

// "Mach-O universal", "Mach-O", "ELF" or "unknown".
std::string formatName(const BinaryArchitectures& binary);

#endif  // ZELT_CHECK_BINARYARCHITECTURES_H
