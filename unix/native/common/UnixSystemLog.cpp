#include <syslog.h>

#include "platform/SystemLog.h"

namespace SystemLog {

void error(const std::string& ident, const std::string& message) noexcept {
    // No LOG_CONS: a record that no logger takes is dropped, never written
    // to the console. The connection is closed before `ident` goes, since
    // openlog() keeps the pointer rather than a copy.
    ::openlog(ident.empty() ? nullptr : ident.c_str(), LOG_PID, LOG_USER);
    // The message is data, never a format: it may hold a '%'.
    ::syslog(LOG_ERR, "%s", message.c_str());
    ::closelog();
}

}  // namespace SystemLog
