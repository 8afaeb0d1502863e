/*
 * Compares the architectures read from the headers of a launcher and of the runtime library it
 * loads, and turns each mismatch into a Finding. architectureErrors returns nothing for a launcher
 * of Unknown format. Otherwise it reports the launcher's header damage and, when the formats
 * differ, one formatsDiffer error and stops, because CPU numbers of two formats cannot be
 * compared. With matching formats it adds the library's damage and one missingArchitecture error
 * naming every launcher CPU the library lacks. Matching uses Architecture::cpu alone, so arm64e
 * and arm64 slices count as one.
 */
#include "check/ArchitectureCheck.h"

#include <algorithm>

#include "base/tstrings.h"

namespace {

// "a Mach-O file", "an ELF file", or what the header is not.
std::string describedFormat(const BinaryArchitectures& binary) {
    // Unknown breaks out of the switch to the fallback sentence below it.
    switch (binary.format) {
        case BinaryArchitectures::Format::MachO:
            return "a Mach-O file";
        case BinaryArchitectures::Format::Elf:
            return "an ELF file";
        case BinaryArchitectures::Format::Unknown:
            break;
    }
    return "neither a Mach-O nor an ELF file";
}

void addDamage(const std::string& path, const BinaryArchitectures& binary,
               std::vector<Finding>& errors) {
    // One Finding per damage text, each with the file's path in its message and the empty and zero
    // trailing fields.
    for (const std::string& damage : binary.damage) {
        errors.push_back(
            {FindingCodes::damagedHeader, "the header of " + path + " is damaged: " + damage, "", 0});
    }
}

bool holdsCpu(const BinaryArchitectures& binary, std::uint32_t cpu) {
    // Compares CPU numbers, not names, so a library slice named differently but with the same cpu
    // still counts.
    return std::any_of(binary.architectures.begin(), binary.architectures.end(),
                       [&](const Architecture& held) { return held.cpu == cpu; });
}

}  // namespace

std::vector<std::string> architectureNames(const BinaryArchitectures& binary) {
    std::vector<std::string> names;
    for (const Architecture& architecture : binary.architectures) {
        names.push_back(architecture.name);
    }
    return names;
}

std::string joinedNames(const std::vector<std::string>& names) {
    // "none" covers a library whose slices were all left out as damaged, or a header that named
    // none.
    return names.empty() ? "none" : tstrings::join(names.begin(), names.end(), ", ");
}

std::vector<Finding> architectureErrors(const std::string& launcherPath,
                                        const BinaryArchitectures& launcher,
                                        const std::string& libraryPath,
                                        const BinaryArchitectures& library) {
    std::vector<Finding> errors;
    if (launcher.format == BinaryArchitectures::Format::Unknown) {
        return errors;
    }
    addDamage(launcherPath, launcher, errors);
    // A library of Unknown format, including one that could not be read, also differs from a known
    // launcher format, so it is described as neither Mach-O nor ELF.
    if (library.format != launcher.format) {
        errors.push_back({FindingCodes::formatsDiffer,
                          libraryPath + " is " + describedFormat(library) + ", the launcher " +
                              describedFormat(launcher) + ": the launcher cannot load it",
                          "", 0});
        return errors;
    }
    addDamage(libraryPath, library, errors);
    // For example, a launcher holding arm64 and x86_64 beside a library holding only arm64 gives
    // missing = {x86_64} and the text "holds no code for x86_64 ... it holds arm64".
    std::vector<std::string> missing;
    for (const Architecture& needed : launcher.architectures) {
        if (!holdsCpu(library, needed.cpu)) {
            missing.push_back(needed.name);
        }
    }
    if (!missing.empty()) {
        errors.push_back({FindingCodes::missingArchitecture,
                          libraryPath + " holds no code for " + joinedNames(missing) +
                              ", which the launcher runs as; it holds " +
                              joinedNames(architectureNames(library)),
                          "", 0});
    }
    return errors;
}
