/*
 * Checks unescape on fixed pairs, among them an escaped backslash followed by a literal "x41",
 * which must stay text, and an escape cut short at the end.
 */
#include "testing/Unescape.h"

#include <gtest/gtest.h>

namespace {

TEST(Unescape, EachEscapeIsTheByteItNames) {
    const struct {
        std::string escaped;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"\\x5C", "\\"},
        {"a\\x0Ab\\xFF", std::string("a\nb\xFF")},
        {"\\x00\\x5Cx41", std::string("\0\\x41", 5)},
        {"ends in \\x4", "ends in \\x4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unescape(c.escaped), c.bytes) << c.escaped;
    }
}

}  // namespace
