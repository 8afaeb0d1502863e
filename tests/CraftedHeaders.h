#ifndef ZELT_TESTS_CRAFTEDHEADERS_H
#define ZELT_TESTS_CRAFTEDHEADERS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The fixed headers of Mach-O, universal and ELF files, laid out byte by
// byte as the formats define them, for files that hold nothing else.

// Mach-O CPU types and subtypes.
constexpr std::uint32_t machOX86 = 7;
constexpr std::uint32_t machOX86_64 = 0x01000007;
constexpr std::uint32_t machOArm = 12;
constexpr std::uint32_t machOArm64 = 0x0100000C;
constexpr std::uint32_t machOArm64_32 = 0x0200000C;
constexpr std::uint32_t machOPowerPc = 18;
constexpr std::uint32_t machOPowerPc64 = 0x01000012;
constexpr std::uint32_t machOSubtypeX86All = 3;
constexpr std::uint32_t machOSubtypeX86_64H = 8;
constexpr std::uint32_t machOSubtypeArm64e = 2;
constexpr std::uint32_t machOSubtypeArmV7 = 9;
constexpr std::uint32_t machOSubtypePtrAuthAbi = 0x80000000;

// ELF machines.
constexpr std::uint16_t elfMachine386 = 3;
constexpr std::uint16_t elfMachinePpc64 = 21;
constexpr std::uint16_t elfMachineX86_64 = 62;
constexpr std::uint16_t elfMachineAarch64 = 183;
constexpr std::uint16_t elfMachineRiscV = 243;

// `value` in `width` bytes of the given order.
std::string numberBytes(std::uint64_t value, std::size_t width, bool bigEndian);

// A whole Mach-O header: 32 bytes for 64-bit, 28 for 32-bit.
std::string machOHeader(std::uint32_t cpuType, std::uint32_t cpuSubtype = 0, bool is64 = true,
                        bool bigEndian = false);

struct UniversalSlice {
    std::uint32_t cpuType;
    std::uint32_t cpuSubtype;
    std::uint64_t offset;
    std::uint64_t size;
};

// A universal header (always big-endian) and its slice table; `count`
// overrides the number of slices it declares.
std::string universalHeader(const std::vector<UniversalSlice>& slices, bool is64 = false,
                            std::optional<std::uint32_t> count = std::nullopt);

// A whole ELF header: 64 bytes for 64-bit, 52 for 32-bit.
std::string elfHeader(std::uint16_t machine, bool is64 = true, bool bigEndian = false);

// The processor and the file format of this build, as zelt-check names them.
std::string buildArchitecture();
std::string buildFormat();

#endif  // ZELT_TESTS_CRAFTEDHEADERS_H
