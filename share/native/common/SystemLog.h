#ifndef ZELT_PLATFORM_SYSTEMLOG_H
#define ZELT_PLATFORM_SYSTEMLOG_H

#include <cstddef>
#include <string>

// The system's own log: always on, and read even when nobody sees the
// standard error stream of a program started from the Finder.
namespace SystemLog {

// The most of a message that one record holds: the common system loggers
// take it whole (rsyslog 8 KiB by default, syslog-ng 64 KiB, journald
// more), and it holds a line that quotes a path as long as macOS allows
// (1024 bytes). Loggers cut longer records, and beyond the socket's send
// buffer (about 208 KiB on Linux) the C library drops one without a word.
constexpr std::size_t maxRecordBytes = 2048;

// Leaves `message` in the system log as one error record of the user
// facility, under `ident` (the system's name of the program when empty) and
// the process id. A message longer than maxRecordBytes is recorded as its
// first maxRecordBytes bytes, less a UTF-8 character the cut would split,
// and "...". Never throws and never fails: when no logger listens, the
// record is dropped. It goes through syslog(3), and so waits as every
// program logging that way does when a logger accepts the connection but
// stops reading: on Linux until the logger's queue has room again.
void error(const std::string& ident, const std::string& message) noexcept;

}  // namespace SystemLog

#endif  // ZELT_PLATFORM_SYSTEMLOG_H
