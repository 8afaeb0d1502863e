#ifndef ZELT_CHECK_ARCHITECTURECHECK_H
#define ZELT_CHECK_ARCHITECTURECHECK_H

#include <string>
#include <vector>

#include "check/BinaryArchitectures.h"
#include "check/CheckReport.h"

// Why the launcher could not load the runtime's library, as the two files'
// headers show without loading either: a damaged header (cut short, or
// naming slices it does not hold), formats that differ (say an ELF launcher
// beside a Mach-O library), or a library without code for an architecture
// the launcher runs as. The errors for the launcher at `launcherPath` and the library at
// `libraryPath`. The launcher may be started as any architecture it holds
// (a universal launcher under Rosetta too), so the library needs each. A
// launcher of unknown format says nothing about what it needs.
std::vector<Finding> architectureErrors(const std::string& launcherPath,
                                        const BinaryArchitectures& launcher,
                                        const std::string& libraryPath,
                                        const BinaryArchitectures& library);

// The architectures' names, in the header's order.
std::vector<std::string> architectureNames(const BinaryArchitectures& binary);

// Names as a person reads a list of them: "arm64, x86_64", or "none".
std::string joinedNames(const std::vector<std::string>& names);

#endif  // ZELT_CHECK_ARCHITECTURECHECK_H
