/*
 * Unix path helpers: checks that a file exists or is regular through stat, makes paths absolute
 * against the working directory, and resolves canonical paths with realpath. Each check rejects
 * paths holding a NUL byte first, since the C calls would see only the text before it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"

namespace FileUtils {

const char pathSeparator = ':';

namespace {

// Its failures are reported as toAbsolutePath's, the function callers see.
std::string currentDirectory() {
    // A working directory longer than the 1023 bytes this buffer leaves for text makes getcwd
    // fail, which is thrown below.
    char buffer[1024] = {};
    if (::getcwd(buffer, sizeof(buffer)) == nullptr) {
        const std::string error = lastCRTError();
        throw makeException(tstrings::any() << "getcwd() failed. Error: " << error,
                            SourceCodePos(__FILE__, "toAbsolutePath", __LINE__));
    }
    if (buffer[0] == '\0') {
        throw makeException("getcwd() returned empty string",
                            SourceCodePos(__FILE__, "toAbsolutePath", __LINE__));
    }
    return buffer;
}

// Reported as toCanonicalPath's, the function callers see.
ZeltError<std::runtime_error> canonicalPathError(const std::string& path,
                                                 const std::string& error) {
    return makeException(tstrings::any() << "realpath(" << path << ") failed. Error: " << error,
                         SourceCodePos(__FILE__, "toCanonicalPath", __LINE__));
}

bool holdsNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

}  // namespace

bool isFileExists(const std::string& path) {
    struct stat status;
    // stat follows symbolic links, so a link to an existing file counts, and a dangling link does
    // not.
    return !holdsNul(path) && ::stat(path.c_str(), &status) != -1;
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return !holdsNul(path) && ::stat(path.c_str(), &status) != -1 && S_ISREG(status.st_mode);
}

std::string toAbsolutePath(const std::string& path) {
    // A path with a leading separator is returned as given, not normalized.
    if (!path.empty() && isDirSeparator(path[0])) {
        return path;
    }
    // An empty path stands for the working directory itself.
    if (path.empty()) {
        return currentDirectory();
    }
    return combinePath(currentDirectory(), path);
}

std::string toCanonicalPath(const std::string& path) {
    if (holdsNul(path)) {
        throw canonicalPathError(path, std::strerror(ENOENT));
    }
    // With a null buffer realpath allocates its result with malloc, hence the free deleter; it
    // fails when any component is missing.
    const std::unique_ptr<char, decltype(&std::free)> canonical(::realpath(path.c_str(), nullptr),
                                                                &std::free);
    if (canonical == nullptr) {
        throw canonicalPathError(path, lastCRTError());
    }
    return canonical.get();
}

std::string stripExeSuffix(const std::string& path) {
    // Unix executables carry no suffix to strip, so the path comes back unchanged.
    return path;
}

}  // namespace FileUtils
