#include "check/LauncherVersion.h"

#include <istream>
#include <vector>

#include "base/InputFile.h"
#include "version/Version.h"

namespace {

bool isVersionByte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
           c == '-' || c == '+';
}

// The first version text in `bytes` whose end lies within them.
std::optional<std::string> findVersion(const std::string& bytes) {
    const std::string prefix = ZELT_LAUNCHER_VERSION_PREFIX;
    for (std::size_t at = bytes.find(prefix); at != std::string::npos;
         at = bytes.find(prefix, at + 1)) {
        const std::size_t begin = at + prefix.size();
        std::size_t end = begin;
        while (end < bytes.size() && end - begin <= maxLauncherVersionLength &&
               isVersionByte(bytes[end])) {
            ++end;
        }
        if (end > begin && end - begin <= maxLauncherVersionLength && end < bytes.size() &&
            bytes[end] == '\0') {
            return bytes.substr(begin, end - begin);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readLauncherVersion(const std::string& path) {
    InputFile launcher(path, maxLauncherBytes);
    // Only a regular file is a launcher, whatever its name now leads to.
    if (launcher.kind() != InputFile::Regular) {
        return std::nullopt;
    }
    // A failure or the limit sets the stream's bad state, which ends the loop.
    std::istream file(&launcher);
    // Enough of each chunk's end to hold a version text that the next chunk completes.
    const std::size_t carried =
        sizeof(ZELT_LAUNCHER_VERSION_PREFIX) - 1 + maxLauncherVersionLength + 1;
    std::vector<char> chunk(launcherVersionChunkSize);
    std::string window;
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())), file.gcount() > 0) {
        window.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
        if (std::optional<std::string> version = findVersion(window)) {
            return version;
        }
        if (window.size() > carried) {
            window.erase(0, window.size() - carried);
        }
    }
    return std::nullopt;
}

std::optional<Finding> launcherVersionWarning(const std::string& path,
                                              const std::optional<std::string>& version) {
    const std::string own = zeltVersion;
    const std::string checked = "this report is what launcher " + own + " would do";
    if (!version) {
        return Finding{
            FindingCodes::launcherVersion,
            "the launcher names no version: it is older than " + own + " or not zelt's; " + checked,
            path, 0};
    }
    if (*version != own) {
        return Finding{
            FindingCodes::launcherVersion,
            "the launcher is version " + *version + ", zelt-check " + own + "; " + checked, path,
            0};
    }
    return std::nullopt;
}
