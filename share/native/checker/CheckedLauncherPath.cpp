#include "check/CheckedLauncherPath.h"

#include <cstring>

#include "platform/ExecutablePath.h"

namespace {

// Made on first use and never destroyed, like the rest of the launcher's
// process-wide state: nothing to construct at start-up or destroy at exit.
std::string& checkedLauncherPath() {
    static std::string* const path = new std::string();
    return *path;
}

}  // namespace

void setCheckedLauncherPath(const std::string& path) {
    checkedLauncherPath() = path;
}

// Defined here, the checker's executable links this definition instead of the
// platform's one.
int getExecutablePath(char* buffer, uint32_t* bufferSize) {
    const std::string& path = checkedLauncherPath();
    if (path.empty()) {
        return 1;
    }
    const auto needed = static_cast<uint32_t>(path.size() + 1);
    if (buffer == nullptr || *bufferSize < needed) {
        *bufferSize = needed;
        return -1;
    }
    std::memcpy(buffer, path.c_str(), needed);
    return 0;
}
