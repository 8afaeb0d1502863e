#include <syslog.h>

#include <cstring>

#include "platform/SystemLog.h"

namespace SystemLog {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The number of bytes of the UTF-8 character that `lead` starts; 0 for a
// byte that starts none.
std::size_t characterLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        return 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    return 0;
}

// Where a message longer than the cap is cut: at the cap, or before the
// character that the cap would split.
std::size_t cutPosition(const std::string& message) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(message[i]); };
    const std::size_t maxContinuations = 3;
    std::size_t start = maxRecordBytes;
    while (maxRecordBytes - start < maxContinuations && isContinuation(byte(start))) {
        --start;
    }
    const bool splits =
        start < maxRecordBytes && start + characterLength(byte(start)) > maxRecordBytes;
    return splits ? start : maxRecordBytes;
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
