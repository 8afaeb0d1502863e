/*
 * Splits, joins and rewrites path strings by their characters alone, with '/' and '\' both
 * counting as separators. dirname(), basename() and suffix() pick parts out of one path.
 * combinePath() and replaceSuffix() build new paths, cutting with removeTrailingSlash() and
 * suffix(). None of these functions asks the file system anything.
 */
#include "base/FileUtils.h"

#include <algorithm>

#include "base/tstrings.h"

namespace FileUtils {

namespace {

const char dirSeparators[] = "\\/";

}  // namespace

bool isDirSeparator(char c) {
    return c == '/' || c == '\\';
}

std::string dirname(const std::string& path) {
    // A final "/." names the directory itself, so its separator is skipped.
    auto searchEnd = std::string::npos;
    if (tstrings::endsWith(path, "/.") || tstrings::endsWith(path, "\\.")) {
        if (path.size() == 2) {
            return std::string();
        }
        // For "a/b/." the search ends at index 2 and finds the separator at 1, so the result is
        // "a".
        searchEnd = path.size() - 3;
    }
    const auto sep = path.find_last_of(dirSeparators, searchEnd);
    if (sep == std::string::npos) {
        return std::string();
    }
    // Steps back over a run of separators, so "a//b" gives "a". A path whose only separators lead
    // it, such as "/a", has an empty dirname.
    const auto last = path.find_last_not_of(dirSeparators, sep);
    if (last == std::string::npos) {
        return std::string();
    }
    return path.substr(0, last + 1);
}

std::string absoluteDirname(const std::string& path) {
    const std::string parent = dirname(path);
    return parent.empty() ? std::string(1, '/') : parent;
}

std::string basename(const std::string& path) {
    const auto sep = path.find_last_of(dirSeparators);
    if (sep == std::string::npos) {
        return path;
    }
    return path.substr(sep + 1);
}

bool hasDotComponent(const std::string& path) {
    // Each component runs from start to the next separator or to the end. Comparing its one or two
    // bytes with the first bytes of ".." matches "." and "..". An empty path or an empty component
    // never matches.
    for (std::string::size_type start = 0; start <= path.size();) {
        auto end = path.find_first_of(dirSeparators, start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const auto length = end - start;
        if ((length == 1 || length == 2) && path.compare(start, length, "..", length) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string suffix(const std::string& path) {
    const auto dot = path.find_last_of('.');
    // A dot followed by a separator belongs to a directory, as in "a.d/x", which has no suffix.
    if (dot == std::string::npos || path.find_first_of(dirSeparators, dot) != std::string::npos) {
        return std::string();
    }
    if (dot == 0) {
        return path;
    }
    if (path[dot - 1] != '.') {
        return path.substr(dot);
    }
    // The dot closes a pair: ".." or a name that opens with two dots has none.
    if (dot == 1 || isDirSeparator(path[dot - 2])) {
        return std::string();
    }
    return path.substr(dot);
}

std::string combinePath(const std::string& parent, const std::string& child) {
    if (parent.empty()) {
        return child;
    }
    if (child.empty()) {
        return parent;
    }
    std::string result = removeTrailingSlash(parent);
    result += '/';
    // One leading separator of child is dropped, so combinePath("/", "x") is "/x" and
    // combinePath("a/", "/b") is "a/b".
    result.append(child, isDirSeparator(child[0]) ? 1 : 0, std::string::npos);
    return result;
}

std::string removeTrailingSlash(const std::string& path) {
    const auto last = path.find_last_not_of(dirSeparators);
    if (last == std::string::npos) {
        return std::string();
    }
    return path.substr(0, last + 1);
}

std::string normalizePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string replaceSuffix(const std::string& path, const std::string& newSuffix) {
    const auto oldSuffix = suffix(path);
    return path.substr(0, path.size() - oldSuffix.size()) + newSuffix;
}

}  // namespace FileUtils
