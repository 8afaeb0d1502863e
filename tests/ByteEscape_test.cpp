/*
 * Checks the byte escapers against a table of inputs and against a long repeated input. escapeText
 * writes control bytes, backslashes and malformed UTF-8 as \xHH. escapeInvalidUtf8 leaves control
 * bytes raw and escapes only backslashes and malformed sequences. writeEscapedText writes to a
 * stream and must produce the same text as escapeText. writeJsonString wraps its output in quotes
 * and JSON-escapes the result, including the backslashes of the \xHH escapes.
 */
#include "check/ByteEscape.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ByteEscape, EachSchemeEscapesItsBytesAndEveryBackslash) {
    const struct {
        const char* what;
        std::string text;
        // Expected output of escapeText.
        std::string shown;  // as the text report shows it
        // Expected output of escapeInvalidUtf8, which per the table keeps control bytes and
        // well-formed sequences as they are.
        std::string invalidUtf8;
    } cases[] = {
        {"printable ASCII", "a b~", "a b~", "a b~"},
        {"backslash", "\\x41", "\\x5Cx41", "\\x5Cx41"},
        {"control bytes and DEL", std::string("\n\t\x7F\0\x1B", 5), "\\x0A\\x09\\x7F\\x00\\x1B",
         std::string("\n\t\x7F\0\x1B", 5)},
        {"C1 controls, first and last", "\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F",
         "\xC2\x80\xC2\x9F"},
        {"the first character after the C1 controls", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
        {"two-byte sequence", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
        {"three-byte sequence", "\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four-byte sequence", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"lone continuation and invalid bytes", "\x80x\xFF", "\\x80x\\xFF", "\\x80x\\xFF"},
        {"sequence cut short", "\xE2\x82", "\\xE2\\x82", "\\xE2\\x82"},
        {"sequence cut by ASCII", "\xE2\x82z", "\\xE2\\x82z", "\\xE2\\x82z"},
        {"overlong form", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
        {"overlong three-byte form", "\xE0\x80\xAF", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    // Both escapers run on the same input, so each row shows where the two schemes differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escapeText(c.text), c.shown);
        EXPECT_EQ(escapeInvalidUtf8(c.text), c.invalidUtf8);
    }
}

// Concatenates `times` copies of text; zero times gives an empty string.
std::string repeated(const std::string& text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The writers gather their output in chunks: a text of many chunks, with
// escapes falling across their edges, comes out whole and in order.
TEST(ByteEscape, TextOfManyChunksIsWrittenWhole) {
    // Each unit is six bytes (one control byte, a two-byte sequence, a backslash, a quote and a
    // letter), so the input is 30000 bytes.
    const std::size_t times = 5000;
    const std::string text = repeated("\x01\xC3\xA9\\\"a", times);

    std::ostringstream shown;
    writeEscapedText(shown, text);
    // The backslash becomes \x5C, while the quote stays as it is in the text report.
    EXPECT_EQ(shown.str(), repeated("\\x01\xC3\xA9\\x5C\"a", times));
    std::ostringstream json;
    writeJsonString(json, text);
    EXPECT_EQ(json.str(), "\"" + repeated("\\u0001\xC3\xA9\\\\x5C\\\"a", times) + "\"");
    // Only the backslash is escaped here; the control byte and the quote pass through unchanged.
    EXPECT_EQ(escapeInvalidUtf8(text), repeated("\x01\xC3\xA9\\x5C\"a", times));
}

}  // namespace
