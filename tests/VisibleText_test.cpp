#include "base/VisibleText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Every byte alone: the escapes by name, the other control bytes and DEL in
// upper-case hex, tab and everything else as it is.
TEST(VisibleText, EachByteShowsAsItselfOrItsEscape) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<char>(value);
        std::string expected(1, byte);
        if (value == 0) {
            expected = "\\0";
        } else if (value == '\n') {
            expected = "\\n";
        } else if (value == '\r') {
            expected = "\\r";
        } else if ((value < 0x20 && value != '\t') || value == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02X", value);
            expected = hex;
        }
        EXPECT_EQ(withVisibleControls(std::string(1, byte)), expected) << value;
    }
}

TEST(VisibleText, LinesKeepTheirTextAroundTheEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"one\r\ntwo\n", "one\\r\\ntwo\\n"},
        {std::string("a\0b", 3), "a\\0b"},
        {"\x1F\x20\x7E\x7F\x80", "\\x1F ~\\x7F\x80"},
        {"tab\there", "tab\there"},
        {"\xC3\xA9 \xE2\x82\xAC \xFF\xFE", "\xC3\xA9 \xE2\x82\xAC \xFF\xFE"},
        // Already shown: a backslash is no control byte.
        {"C:\\new\\r \\x1B", "C:\\new\\r \\x1B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withVisibleControls(c.text), c.shown) << c.shown;
        EXPECT_EQ(withVisibleControls(c.shown), c.shown) << c.shown;
    }
}

}  // namespace
