/*
 * Builds the escapes that forEachVisiblePiece() splices into a text, and gathers those pieces into
 * one string.
 */
#include "base/VisibleText.h"

std::size_t controlEscape(unsigned char byte, char (&escape)[4]) {
    static const char digits[] = "0123456789ABCDEF";
    escape[0] = '\\';
    switch (byte) {
        case '\0':
            escape[1] = '0';
            return 2;
        case '\n':
            escape[1] = 'n';
            return 2;
        case '\r':
            escape[1] = 'r';
            return 2;
        default:
            escape[1] = 'x';
            // The high and low nibbles index the digit table, so 0x1B gives "\x1B".
            escape[2] = digits[byte >> 4];
            escape[3] = digits[byte & 0xF];
            return 4;
    }
}

std::string withVisibleControls(std::string_view text) {
    std::string shown;
    // Escapes only lengthen the text, so its size is a lower bound.
    shown.reserve(text.size());
    forEachVisiblePiece(text,
                        [&](const char* piece, std::size_t size) { shown.append(piece, size); });
    return shown;
}
