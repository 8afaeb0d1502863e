/*
 * Byte-level string helpers: ASCII case folding and comparison, splitting, trimming, printf-style
 * formatting, and search and replace. Replacing goes through Occurrences, whose constructor builds
 * a Knuth-Morris-Pratt fallback table once. forEach() then walks a text and reports
 * non-overlapping matches. count() uses them to size the result, and replace() uses them to build
 * it in a second pass.
 */
#include "base/tstrings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tstrings {

std::string toLower(const std::string& text) {
    std::string result(text);
    for (char& c : result) {
        // The POSIX locale folds ASCII letters only.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

bool equals(const std::string& a, const std::string& b, CompareType type) {
    if (type == CaseInsensitive) {
        return toLower(a) == toLower(b);
    }
    return a == b;
}

bool startsWith(const std::string& text, const std::string& prefix, CompareType type) {
    if (text.size() < prefix.size()) {
        return false;
    }
    return equals(text.substr(0, prefix.size()), prefix, type);
}

bool endsWith(const std::string& text, const std::string& suffix, CompareType type) {
    // This is checked first; otherwise text.size() - suffix.size() would wrap around and substr()
    // would throw.
    if (text.size() < suffix.size()) {
        return false;
    }
    return equals(text.substr(text.size() - suffix.size()), suffix, type);
}

void split(std::vector<std::string>& list, const std::string& text, const std::string& delimiter,
           SplitType type) {
    // Neither an empty text nor an empty delimiter adds any item, even with KeepEmpty.
    if (text.empty() || delimiter.empty()) {
        return;
    }
    if (delimiter.size() > text.size()) {
        list.push_back(text);
        return;
    }
    const auto add = [&](std::string item) {
        if (type == KeepEmpty || !item.empty()) {
            list.push_back(std::move(item));
        }
    };
    std::string::size_type start = 0;
    // Each search resumes after the last delimiter: "a,,b" cut at "," gives "a", "", "b" with
    // KeepEmpty and "a", "b" with SkipEmpty.
    for (auto pos = text.find(delimiter); pos != std::string::npos;
         pos = text.find(delimiter, start)) {
        add(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    add(text.substr(start));
}

std::string replace(const std::string& text, const std::string& search,
                    const std::string& replacement) {
    return Occurrences(search).replace(text, replacement);
}

// std::string::find looks for the first byte, then compares: quick, but ten
// times slower on text dense with that byte. Here memchr() finds the first
// byte too, and partial matches continue as in Knuth-Morris-Pratt, which
// reads each byte of the text once whatever it holds.
Occurrences::Occurrences(const std::string& search) : search(search), fallback(search.size() + 1) {
    // fallback[0] and fallback[1] stay 0. For "aab", fallback[2] is 1, since "a" both begins and
    // ends "aa". fallback[3] is 0, since no border of "aa" continues with 'b'.
    for (std::size_t length = 2; length <= search.size(); ++length) {
        std::size_t border = fallback[length - 1];
        while (border > 0 && search[length - 1] != search[border]) {
            border = fallback[border];
        }
        fallback[length] = search[length - 1] == search[border] ? border + 1 : 0;
    }
}

template <class Found>
void Occurrences::forEach(const std::string& text, Found found) const {
    if (search.empty()) {
        return;
    }
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::size_t matched = 0;
    for (const char* at = begin; at != end; ++at) {
        if (matched == 0) {
            // With no partial match open, only search[0] can start a match, so memchr() jumps to
            // its next occurrence; when none is left, the search ends.
            at = static_cast<const char*>(std::memchr(at, search[0], std::size_t(end - at)));
            if (at == nullptr) {
                return;
            }
        }
        // Searching "aaab" for "aab": the third 'a' fails at matched 2, falls back to 1 and
        // matches again. The 'b' then completes an occurrence at position 1.
        while (matched > 0 && *at != search[matched]) {
            matched = fallback[matched];
        }
        if (*at == search[matched]) {
            ++matched;
        }
        if (matched == search.size()) {
            // Occurrences do not overlap: the next one starts afresh.
            found(static_cast<std::size_t>(at + 1 - begin) - search.size());
            matched = 0;
        }
    }
}

std::size_t Occurrences::count(const std::string& text) const {
    std::size_t found = 0;
    forEach(text, [&](std::size_t) { ++found; });
    return found;
}

std::string Occurrences::replace(const std::string& text, const std::string& replacement) const {
    // Sized first and built in one pass: many occurrences cost linear time,
    // and nothing larger than the result is allocated.
    const std::size_t occurrences = count(text);
    // This is also the path for an empty search, which finds nothing.
    if (occurrences == 0) {
        return text;
    }
    std::string result;
    // The reservation is the exact size: in "a$b$", replacing "$" with "xy" reserves 4 - 2 + 4 = 6
    // bytes.
    result.reserve(text.size() - occurrences * search.size() + occurrences * replacement.size());
    std::size_t start = 0;
    forEach(text, [&](std::size_t pos) {
        result.append(text, start, pos - start).append(replacement);
        start = pos + search.size();
    });
    return result.append(text, start, std::string::npos);
}

std::string_view trim(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return std::string_view();
    }
    const auto last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string unsafe_format(const char* format, ...) {
    if (format == nullptr) {
        throw std::invalid_argument("unsafe_format() called with a null format");
    }
    std::string buffer(256, '\0');
    for (;;) {
        // The argument list is started anew on every pass, because vsnprintf() consumes it.
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(&buffer[0], buffer.size(), format, args);
        va_end(args);
        if (length < 0) {
            // A standard exception: the error model itself is built on
            // these strings, so they cannot depend on it.
            throw std::runtime_error(std::string("vsnprintf() failed to format \"") + format +
                                     "\"");
        }
        // A length below the buffer size means the text and its NUL fit. Otherwise the buffer
        // grows by 256 and formatting runs again, so a 600-byte result fits on the third pass, at
        // 768.
        if (static_cast<std::string::size_type>(length) < buffer.size()) {
            buffer.resize(static_cast<std::string::size_type>(length));
            return buffer;
        }
        buffer.resize(buffer.size() + 256);
    }
}

}  // namespace tstrings
