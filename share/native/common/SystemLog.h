#ifndef ZELT_PLATFORM_SYSTEMLOG_H
#define ZELT_PLATFORM_SYSTEMLOG_H

#include <string>

// The system's own log: always on, and read even when nobody sees the
// standard error stream of a program started from the Finder.
namespace SystemLog {

// Leaves `message` in the system log as one error record of the user
// facility, under `ident` (the system's name of the program when empty) and
// the process id. Never throws and never fails: when no logger listens, the
// record is dropped.
void error(const std::string& ident, const std::string& message) noexcept;

}  // namespace SystemLog

#endif  // ZELT_PLATFORM_SYSTEMLOG_H
