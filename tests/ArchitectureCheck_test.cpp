// Whether a launcher can load its runtime's library, judged from the two
// files' headers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CraftedHeaders.h"
#include "check/ArchitectureCheck.h"
#include "check/BinaryArchitectures.h"

namespace {


// These paths appear only in the expected messages. No file exists at either, so the findings come
// from the headers passed in.
const std::string launcherPath = "/B.app/Contents/MacOS/B";
const std::string libraryPath = "/B.app/Contents/runtime/Contents/Home/lib/libxelo.dylib";
// Slices lie within files of this size.
constexpr std::uint64_t fileSize = 0x100000;

// Reads a crafted header as the start of a file of fileSize bytes. For example, a slice at 0x8000
// of 0x4000 bytes ends at 0xC000, inside 0x100000, while a slice starting at fileSize itself
// reaches past the end.
BinaryArchitectures read(const std::string& header) {
    return architecturesOfHeader(header, fileSize);
}

const std::string arm64 = machOHeader(machOArm64);
const std::string x86_64 = machOHeader(machOX86_64, machOSubtypeX86All);
// The arm64 slice ends at 0x8000 and the x86_64 slice at 0xC000, both within fileSize, so this
// header reads without damage.
const std::string universal =
    universalHeader({{machOArm64, 0, 0x4000, 0x4000}, {machOX86_64, 3, 0x8000, 0x4000}});

struct Expected {
    FindingCode code;
    std::string message;
};

// The library must hold every architecture the launcher holds. Extra library architectures and
// another slice order are fine, and arm64e code counts as arm64. A launcher of unknown format asks
// for nothing, and differing formats give one formatsDiffer finding instead of a list of missing
// architectures.
TEST(ArchitectureCheck, TheLibraryNeedsEachArchitectureOfTheLauncherInItsFormat) {
    const struct {
        const char* what;
        std::string launcher;
        std::string library;
        std::vector<Expected> errors;
    } cases[] = {
        {"the same architecture", arm64, arm64, {}},
        {"arm64e code loads into an arm64 process",
         arm64,
         machOHeader(machOArm64, machOSubtypeArm64e),
         {}},
        {"a universal library beside a thin launcher", x86_64, universal, {}},
        {"universal beside universal in another order",
         universalHeader({{machOX86_64, 3, 0x8000, 1}, {machOArm64, 0, 0x4000, 1}}),
         universal,
         {}},
        {"the same ELF machine", elfHeader(elfMachineAarch64), elfHeader(elfMachineAarch64), {}},
        {"an x86_64 library beside an arm64 launcher",
         arm64,
         x86_64,
         {{FindingCodes::missingArchitecture,
           libraryPath + " holds no code for arm64, which the launcher runs as; it holds x86_64"}}},
        {"a thin library beside a universal launcher",
         universal,
         arm64,
         {{FindingCodes::missingArchitecture,
           libraryPath + " holds no code for x86_64, which the launcher runs as; it holds arm64"}}},
        {"another ELF machine",
         elfHeader(elfMachineX86_64),
         elfHeader(elfMachineAarch64),
         {{FindingCodes::missingArchitecture,
           libraryPath + " holds no code for x86_64, which the launcher runs as; it holds arm64"}}},
        {"an ELF launcher beside a Mach-O library",
         elfHeader(elfMachineX86_64),
         x86_64,
         {{FindingCodes::formatsDiffer,
           libraryPath +
               " is a Mach-O file, the launcher an ELF file: the launcher cannot load it"}}},
        {"a Mach-O launcher beside an ELF library",
         arm64,
         elfHeader(elfMachineAarch64),
         {{FindingCodes::formatsDiffer,
           libraryPath +
               " is an ELF file, the launcher a Mach-O file: the launcher cannot load it"}}},
        {"a library of neither format",
         universal,
         "not a library\n",
         {{FindingCodes::formatsDiffer, libraryPath +
                                    " is neither a Mach-O nor an ELF file, the launcher a Mach-O "
                                    "file: the launcher cannot load it"}}},
        {"a launcher of unknown format needs nothing", "#!/bin/sh\n", "not a library\n", {}},
        {"not even a library of a format", "#!/bin/sh\n", arm64, {}},
        {"a library slice past the file's end",
         arm64,
         universalHeader({{machOX86_64, 3, 0x8000, 1}, {machOArm64, 0, fileSize, 1}}),
         {{FindingCodes::damagedHeader, "the header of " + libraryPath +
                                    " is damaged: slice 2 (arm64) reaches past the file's end"},
          {FindingCodes::missingArchitecture,
           libraryPath + " holds no code for arm64, which the launcher runs as; it holds x86_64"}}},
        {"a library without slices",
         x86_64,
         universalHeader({}),
         {{FindingCodes::damagedHeader,
           "the header of " + libraryPath + " is damaged: the universal header lists no slice"},
          {FindingCodes::missingArchitecture,
           libraryPath + " holds no code for x86_64, which the launcher runs as; it holds none"}}},
        {"a launcher cut short",
         arm64.substr(0, 20),
         arm64,
         {{FindingCodes::damagedHeader, "the header of " + launcherPath +
                                    " is damaged: the header is cut short by the file's end"}}},
        {"every missing architecture is named",
         universalHeader(
             {{machOArm64, 0, 0x4000, 1}, {machOX86, 3, 0x8000, 1}, {machOX86_64, 3, 0xC000, 1}}),
         arm64,
         {{FindingCodes::missingArchitecture, libraryPath +
                                          " holds no code for i386, x86_64, which the launcher "
                                          "runs as; it holds arm64"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage in a header comes first, then what it costs. In the slice-past-end case the arm64
        // slice is dropped and therefore reported missing. A damaged launcher yields only its
        // damage, since it is left with no architecture to require.
        const std::vector<Finding> errors =
            architectureErrors(launcherPath, read(c.launcher), libraryPath, read(c.library));
        // The count is asserted first, so the indexed loop never runs past either vector. The
        // codes are C strings and are compared by content.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i) {
            EXPECT_STREQ(errors[i].code.code, c.errors[i].code.code);
            EXPECT_EQ(errors[i].message, c.errors[i].message);
        }
    }
}

// Names keep the table's order, arm64 before x86_64, and unreadable bytes give an empty list
// rather than an error.
TEST(ArchitectureCheck, NamesInTheHeadersOrder) {
    EXPECT_EQ(architectureNames(read(universal)), (std::vector<std::string>{"arm64", "x86_64"}));
    EXPECT_EQ(architectureNames(read("garbage")), std::vector<std::string>{});
}

}  // namespace
