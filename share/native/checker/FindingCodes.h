#ifndef ZELT_CHECK_FINDINGCODES_H
#define ZELT_CHECK_FINDINGCODES_H

#include <cstring>
#include <optional>
#include <string_view>

// An error: the application cannot start (status 1). A warning: it starts,
// but probably not as meant (status 2). A note: for information only.
enum class Severity { Error, Warning, Note };

// A severity as the reports name it.
constexpr const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

// A kind of finding. Its code never changes meaning, so that a packager can
// ignore it by name and a tool can match it; a new kind gets a new code.
struct FindingCode {
    const char* code;
    Severity severity;

    bool operator==(const FindingCode& other) const { return std::strcmp(code, other.code) == 0; }
};

namespace FindingCodes {
// The checker cannot check: these end it before any check.
inline constexpr FindingCode usage{"usage", Severity::Error};
inline constexpr FindingCode noLauncher{"no-launcher", Severity::Error};
inline constexpr FindingCode twoLaunchers{"two-launchers", Severity::Error};
// The application cannot start.
inline constexpr FindingCode launcherFails{"launcher-fails", Severity::Error};
inline constexpr FindingCode notExecutable{"not-executable", Severity::Error};
inline constexpr FindingCode configCase{"config-case", Severity::Error};
inline constexpr FindingCode noEntryPoint{"no-entry-point", Severity::Error};
inline constexpr FindingCode damagedHeader{"damaged-header", Severity::Error};
inline constexpr FindingCode formatsDiffer{"formats-differ", Severity::Error};
inline constexpr FindingCode missingArchitecture{"missing-architecture", Severity::Error};
// It starts, but probably not as meant.
inline constexpr FindingCode launcherVersion{"launcher-version", Severity::Warning};
inline constexpr FindingCode colonInPath{"colon-in-bundle-path", Severity::Warning};
inline constexpr FindingCode crLineEnd{"cr-line-end", Severity::Warning};
inline constexpr FindingCode unknownSection{"unknown-section", Severity::Warning};
inline constexpr FindingCode sectionAgain{"section-again", Severity::Warning};
inline constexpr FindingCode beforeFirstSection{"before-first-section", Severity::Warning};
inline constexpr FindingCode unknownProperty{"unknown-property", Severity::Warning};
inline constexpr FindingCode notReadHere{"not-read-here", Severity::Warning};
inline constexpr FindingCode valueAgain{"value-again", Severity::Warning};
inline constexpr FindingCode valueBlanks{"value-blanks", Severity::Warning};
inline constexpr FindingCode valueNul{"value-nul", Severity::Warning};
inline constexpr FindingCode unknownMacro{"unknown-macro", Severity::Warning};
inline constexpr FindingCode macroBrackets{"macro-brackets", Severity::Warning};
inline constexpr FindingCode missingSplash{"missing-splash", Severity::Warning};
inline constexpr FindingCode relativeRuntime{"relative-runtime", Severity::Warning};
inline constexpr FindingCode missingPathEntry{"missing-path-entry", Severity::Warning};
inline constexpr FindingCode joinedOptions{"joined-options", Severity::Warning};
// For information.
inline constexpr FindingCode unusedProperty{"unused-property", Severity::Note};

// Every code; the manual lists each of them.
inline constexpr FindingCode all[] = {
    usage,          noLauncher,      twoLaunchers,       launcherFails,   notExecutable,
    configCase,     noEntryPoint,    damagedHeader, formatsDiffer, missingArchitecture,
    launcherVersion,    colonInPath,     crLineEnd,
    unknownSection, sectionAgain,    beforeFirstSection, unknownProperty, notReadHere,
    valueAgain,     valueBlanks,     valueNul,           unknownMacro,    macroBrackets,
    missingSplash,  relativeRuntime, missingPathEntry,   joinedOptions,   unusedProperty,
};

// The kind whose code is `text`, if there is one.
inline std::optional<FindingCode> findCode(std::string_view text) {
    for (const FindingCode& code : all) {
        if (text == code.code) {
            return code;
        }
    }
    return std::nullopt;
}
}  // namespace FindingCodes

#endif  // ZELT_CHECK_FINDINGCODES_H
