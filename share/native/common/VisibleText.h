#ifndef ZELT_BASE_VISIBLETEXT_H
#define ZELT_BASE_VISIBLETEXT_H

#include <cstddef>
#include <string>
#include <string_view>

// A line for a terminal or a log, shown as it is: a control byte in it
// would move the cursor, drive the terminal or split the line, so each one
// but tab is written as an escape: NUL as "\0", LF as "\n", CR as "\r",
// every other byte below 0x20 and DEL (0x7F) as "\xHH", in upper-case hex.
// Every other byte stays as it is, UTF-8 and backslashes included, so a
// text that holds no control byte shows unchanged, an escaped one too.

// Whether `byte` shows as an escape.
constexpr bool isEscapedControl(unsigned char byte) {
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// Writes the escape of a control byte into `escape` and returns its length.
std::size_t controlEscape(unsigned char byte, char (&escape)[4]);

// Hands `put(const char*, std::size_t)` the pieces of the shown `text` in
// order. Allocates nothing: it serves callers that must not fail.
template <class Put>
void forEachVisiblePiece(std::string_view text, Put&& put) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (isEscapedControl(byte)) {
            put(text.data() + kept, i - kept);
            char escape[4];
            put(escape, controlEscape(byte, escape));
            kept = i + 1;
        }
    }
    put(text.data() + kept, text.size() - kept);
}

// `text` as it is shown.
std::string withVisibleControls(std::string_view text);

#endif  // ZELT_BASE_VISIBLETEXT_H
