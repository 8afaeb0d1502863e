#include <syslog.h>

#include <cstring>
#include <string_view>

#include "base/Utf8.h"
#include "platform/SystemLog.h"

namespace SystemLog {

namespace {

// Where a message longer than the cap is cut: at the cap, or before the
// UTF-8 character that the cap would split. A character is at most four
// bytes long, so one that the cut splits starts at most three before it.
std::size_t cutPosition(const std::string& message) {
    const std::string_view text(message);
    for (std::size_t before = 1; before <= 3; ++before) {
        const std::size_t start = maxRecordBytes - before;
        if (Utf8::sequenceLength(text.substr(start)) > before) {
            return start;
        }
    }
    return maxRecordBytes;
}

}  // namespace

void error(const std::string& ident, const std::string& message) noexcept {
    // The record's text is built here rather than allocated: this must not fail.
    static const char more[] = "...";
    char record[maxRecordBytes + sizeof(more)];
    const bool cut = message.size() > maxRecordBytes;
    const std::size_t shown = cut ? cutPosition(message) : message.size();
    std::memcpy(record, message.data(), shown);
    std::memcpy(record + shown, cut ? more : "", cut ? sizeof(more) : 1);
    // No LOG_CONS: a record that no logger takes is dropped, never written
    // to the console.
    ::openlog(ident.empty() ? nullptr : ident.c_str(), LOG_PID, LOG_USER);
    // The message is data, never a format: it may hold a '%'. On Linux this
    // waits while a logger that took the connection leaves its queue full.
    ::syslog(LOG_ERR, "%s", record);
    // openlog() keeps a pointer to `ident`, which must not outlive it; the
    // cost: a runtime in this process loses the settings of its own openlog().
    ::closelog();
}

}  // namespace SystemLog
