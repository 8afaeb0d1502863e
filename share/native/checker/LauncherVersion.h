#ifndef ZELT_CHECK_LAUNCHERVERSION_H
#define ZELT_CHECK_LAUNCHERVERSION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "check/CheckReport.h"

// The file is read in chunks of this size, so a file of any size takes
// little memory.
constexpr std::size_t launcherVersionChunkSize = 64 * 1024;
// A launcher takes a few MiB, 6 even with sanitizers and debug information;
// a file ten times that is no launcher, and is not read beyond this.
constexpr std::uint64_t maxLauncherBytes = std::uint64_t(64) << 20;
// A longer text after the prefix is not a version.
constexpr std::size_t maxLauncherVersionLength = 64;

// The version that the launcher file at `path` names: the first
// "zelt-launcher {version}" followed by a NUL byte, whose version is 1 to
// maxLauncherVersionLength letters, digits, '.', '-' or '+', within its
// first maxLauncherBytes. Read from the file, never by running it. Empty
// when the file names none, cannot be read or is no regular file.
std::optional<std::string> readLauncherVersion(const std::string& path);

// A warning when the launcher at `path` is another version than this
// checker, or names none; the checker does what its own version would do.
std::optional<Finding> launcherVersionWarning(const std::string& path,
                                              const std::optional<std::string>& version);

#endif  // ZELT_CHECK_LAUNCHERVERSION_H
