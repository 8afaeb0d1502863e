#ifndef ZELT_CHECK_CHECKREPORT_H
#define ZELT_CHECK_CHECKREPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/BinaryArchitectures.h"
#include "check/FindingCodes.h"

// Something about a bundle that keeps its application from starting, or
// that the launcher accepts silently but a packager almost never means.
struct Finding {
    FindingCode code;
    std::string message;
    std::string file;        // empty when no file applies
    std::uint64_t line = 0;  // 0 when no line applies
};

// What the launcher would do with a bundle, up to the start of the runtime.
// A field stays empty when the launcher fails before it gets there.
struct CheckReport {
    enum class Load { NotReached, Skipped, Loaded };

    std::optional<std::string> launcherVersion;  // empty when the launcher file names none
    std::optional<BinaryArchitectures> launcherArchitectures;  // from the launcher's header
    std::optional<std::string> config;
    std::optional<std::string> runtimeDir;
    std::optional<std::string> library;
    std::optional<BinaryArchitectures> libraryArchitectures;  // from the library's header
    std::optional<std::string> libraryPathVariable;
    std::optional<std::vector<std::string>> argv;
    Load load = Load::NotReached;
    std::vector<Finding> findings;  // in the order found
};

// 1 when there is an error, else 2 when there is a warning, else 0.
int checkStatus(const CheckReport& report);

// Drops the findings of the kinds named in `codes`.
void dropFindings(CheckReport& report, const std::vector<FindingCode>& codes);

#endif  // ZELT_CHECK_CHECKREPORT_H
