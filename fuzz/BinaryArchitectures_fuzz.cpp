// The header reader on any bytes: it reads only the header it is given (the
// header lies in a buffer of its own size, so the sanitizer sees a read
// beyond it), gives the same result twice, depends on no byte after the
// first architectureHeaderBytes, stays within its bounds, reads the same
// from a file, and agrees with a deliberately plain second reading of the
// formats, below. The input is eight bytes, a big-endian number of bytes
// that the file holds beyond the input (absent: none), then the header.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/BinaryArchitectures.h"

namespace {

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

std::string tempFile;

void removeTempFile() {
    std::remove(tempFile.c_str());
}

// What the second reading expects: the format, the CPU numbers of the whole
// slices and how many things are damaged; and where the slices end, the
// file sizes at which a slice just fits or just does not.
struct Expected {
    BinaryArchitectures::Format format = BinaryArchitectures::Format::Unknown;
    bool universal = false;
    std::vector<std::uint32_t> cpus;
    std::size_t damage = 0;
    std::vector<unsigned __int128> sliceEnds;
};

std::uint64_t bigEndianAt(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        value = value * 256 + static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

std::uint64_t littleEndianAt(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = at + width; i > at; --i) {
        value = value * 256 + static_cast<unsigned char>(bytes[i - 1]);
    }
    return value;
}

unsigned char byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

Expected model(std::string_view h, std::uint64_t fileSize) {
    using Format = BinaryArchitectures::Format;
    Expected e;
    if (h.size() < 4) {
        return e;
    }
    const std::uint64_t magic = bigEndianAt(h, 0, 4);
    if (magic == 0xFEEDFACE || magic == 0xFEEDFACF || magic == 0xCEFAEDFE || magic == 0xCFFAEDFE) {
        e.format = Format::MachO;
        const bool little = byteAt(h, 0) != 0xFE;
        const bool wide = byteAt(h, little ? 0 : 3) == 0xCF;
        if (h.size() < (wide ? 32u : 28u)) {
            e.damage = 1;
        } else {
            e.cpus.push_back(static_cast<std::uint32_t>(little ? littleEndianAt(h, 4, 4)
                                                               : bigEndianAt(h, 4, 4)));
        }
    } else if (magic == 0xCAFEBABE || magic == 0xCAFEBABF) {
        e.format = Format::MachO;
        e.universal = true;
        const std::size_t entry = magic == 0xCAFEBABF ? 32 : 20;
        const std::size_t width = magic == 0xCAFEBABF ? 8 : 4;
        const std::uint64_t count = h.size() < 8 ? 0 : bigEndianAt(h, 4, 4);
        if (h.size() < 8 || count == 0 || count > 32 || h.size() < 8 + count * entry) {
            e.damage = 1;
            return e;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = 8 + i * entry;
            const unsigned __int128 end =
                static_cast<unsigned __int128>(bigEndianAt(h, at + 8, width)) +
                bigEndianAt(h, at + 8 + width, width);
            e.sliceEnds.push_back(end);
            if (end > fileSize) {
                ++e.damage;
            } else {
                e.cpus.push_back(static_cast<std::uint32_t>(bigEndianAt(h, at, 4)));
            }
        }
    } else if (magic == 0x7F454C46) {
        e.format = Format::Elf;
        if (h.size() < 6) {
            e.damage = 1;
            return e;
        }
        const unsigned elfClass = byteAt(h, 4);
        const unsigned data = byteAt(h, 5);
        if (elfClass < 1 || elfClass > 2 || data < 1 || data > 2 ||
            h.size() < (elfClass == 2 ? 64u : 52u)) {
            e.damage = 1;
            return e;
        }
        const std::uint64_t machine = data == 2 ? bigEndianAt(h, 18, 2) : littleEndianAt(h, 18, 2);
        e.cpus.push_back(
            static_cast<std::uint32_t>(machine + (elfClass - 1) * 0x10000 + (data - 1) * 0x20000));
    }
    return e;
}

bool sameResult(const BinaryArchitectures& a, const BinaryArchitectures& b) {
    if (a.format != b.format || a.universal != b.universal || a.damage != b.damage ||
        a.architectures.size() != b.architectures.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.architectures.size(); ++i) {
        if (a.architectures[i].name != b.architectures[i].name ||
            a.architectures[i].cpu != b.architectures[i].cpu) {
            return false;
        }
    }
    return true;
}

bool isPlainName(const std::string& name) {
    if (name.empty() || name.size() > 16) {
        return false;
    }
    for (char c : name) {
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

void agreesWithModel(const BinaryArchitectures& read, const Expected& expected) {
    check(read.format == expected.format && read.universal == expected.universal);
    check(read.damage.size() == expected.damage);
    check(read.architectures.size() == expected.cpus.size());
    for (std::size_t i = 0; i < expected.cpus.size(); ++i) {
        check(read.architectures[i].cpu == expected.cpus[i]);
    }
}

BinaryArchitectures readExactly(const std::string& bytes, std::uint64_t fileSize) {
    // A buffer of exactly the header's size.
    const std::unique_ptr<char[]> copy(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return architecturesOfHeader(std::string_view(copy.get(), bytes.size()), fileSize);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/BinaryArchitectures_fuzz.XXXXXX";
    const int descriptor = ::mkstemp(pattern);
    if (descriptor == -1) {
        std::perror("mkstemp");
        std::abort();
    }
    ::close(descriptor);
    tempFile = pattern;
    std::atexit(removeTempFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::uint64_t beyond = size < 8 ? 0 : bigEndianAt(input, 0, 8);
    const std::string header = size < 8 ? input : input.substr(8);
    const std::uint64_t fileSize =
        header.size() + std::min<std::uint64_t>(beyond, ~std::uint64_t{0} - header.size());

    const BinaryArchitectures read = readExactly(header, fileSize);
    check(sameResult(read, readExactly(header, fileSize)));
    check(sameResult(read, readExactly(header.substr(0, architectureHeaderBytes), fileSize)));

    check(read.architectures.size() + read.damage.size() <= maxUniversalSlices);
    for (const Architecture& architecture : read.architectures) {
        check(isPlainName(architecture.name));
    }
    for (const std::string& damage : read.damage) {
        check(!damage.empty() && damage.size() < 200);
    }

    const Expected expected = model(header, fileSize);
    agreesWithModel(read, expected);
    // A slice that ends at the file's last byte is whole, one byte more is not.
    for (const unsigned __int128 end : expected.sliceEnds) {
        for (const unsigned __int128 size : {end, end - 1}) {
            if (size >= header.size() && size <= ~std::uint64_t{0}) {
                const auto fitted = static_cast<std::uint64_t>(size);
                agreesWithModel(readExactly(header, fitted), model(header, fitted));
            }
        }
    }

    // From a file that holds the header alone, the reader sees the same.
    if (beyond == 0) {
        std::ofstream(tempFile, std::ios::binary | std::ios::trunc) << header;
        check(sameResult(read, readBinaryArchitectures(tempFile)));
    }
    return 0;
}
