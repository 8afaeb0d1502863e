#ifndef ZELT_BASE_UTF8_H
#define ZELT_BASE_UTF8_H

#include <cstddef>
#include <string_view>

// Reading UTF-8 where a text must be shown or cut whole; everywhere else
// the launcher's strings are plain bytes.
namespace Utf8 {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// (also for an empty text). Overlong forms, surrogates and code points above
// U+10FFFF are not well formed.
std::size_t sequenceLength(std::string_view text);

}  // namespace Utf8

#endif  // ZELT_BASE_UTF8_H
