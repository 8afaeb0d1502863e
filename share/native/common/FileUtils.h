#ifndef ZELT_BASE_FILEUTILS_H
#define ZELT_BASE_FILEUTILS_H

#include <string>

// Path strings. Both "/" and "\" count as directory separators: these are
// the platform-neutral path operations, which split a path written with
// either separator the same way. On macOS a backslash is an ordinary
// character of a file name, so such a name is split here too (docs/errors.md
// says what that does to a link). Only combinePath() inserts a separator,
// and it inserts "/".
namespace FileUtils {

// Computed from the characters alone.
bool isDirSeparator(char c);
std::string dirname(const std::string& path);
// dirname() of an absolute path, but "/" where dirname() is empty: the file
// system's root is the parent of every name right under it, and its own.
std::string absoluteDirname(const std::string& path);
std::string basename(const std::string& path);
// Whether a component of `path` is "." or "..".
bool hasDotComponent(const std::string& path);
std::string suffix(const std::string& path);
std::string combinePath(const std::string& parent, const std::string& child);
std::string removeTrailingSlash(const std::string& path);
std::string normalizePath(std::string path);
std::string replaceSuffix(const std::string& path, const std::string& newSuffix);

// This platform's conventions: the separator of the entries of a path list
// such as DYLD_LIBRARY_PATH, and executable names, which carry no suffix.
extern const char pathSeparator;
std::string stripExeSuffix(const std::string& path);

// Asking the file system: whether anything is there and whether it is a
// regular file (links followed), a relative path made absolute against the
// current directory, and the absolute path of what `path` names with every
// link, "." and ".." resolved (throws when the system cannot resolve it). A
// path holding a NUL names nothing: the system would see only the text
// before it.
bool isFileExists(const std::string& path);
bool isRegularFile(const std::string& path);
std::string toAbsolutePath(const std::string& path);
std::string toCanonicalPath(const std::string& path);

}  // namespace FileUtils

#endif  // ZELT_BASE_FILEUTILS_H
