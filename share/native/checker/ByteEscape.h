#ifndef ZELT_CHECK_BYTEESCAPE_H
#define ZELT_CHECK_BYTEESCAPE_H

#include <ostream>
#include <string>
#include <string_view>

// The checker shows texts that may hold any bytes: a byte is written as
// "\xHH" (two upper-case hex digits), and so is every backslash, so that
// the escaped text reads back unambiguously. A value may be tens of
// megabytes, so the report is written straight to its stream, never copied.

// Writes `text` for a terminal: valid UTF-8 as it is, but every control
// character (C0, DEL and C1) and every byte that is not part of valid UTF-8
// escaped, so that no byte acts on the terminal.
void writeEscapedText(std::ostream& out, std::string_view text);

// Writes `text` as a JSON string, in double quotes, with only the bytes that
// are not part of valid UTF-8 escaped (as escapeInvalidUtf8 does), then
// JSON's own escapes on top. Every control character, C1 ones included, is a
// "\u00XX" escape, so that no byte acts on a terminal.
void writeJsonString(std::ostream& out, std::string_view text);

// What writeEscapedText writes.
std::string escapeText(std::string_view text);

// Escapes only the bytes that are not part of valid UTF-8: the result is
// valid UTF-8, as a JSON string must be.
std::string escapeInvalidUtf8(std::string_view text);

#endif  // ZELT_CHECK_BYTEESCAPE_H
