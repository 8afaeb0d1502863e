/*
 * Pins down the tstrings helpers through their public calls: case-aware comparisons, ASCII-only
 * lowering, splitting, replacing and counting, trimming, joining, printf-style formatting and the
 * streaming any. Tables of cases carry the edge inputs, such as empty texts, delimiters and
 * searches, enum values outside the named ones and overlapping partial matches, and each failure
 * message names its case.
 */
#include "base/tstrings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Items = std::vector<std::string>;

TEST(tstrings, ComparisonsHonourCaseMode) {
    EXPECT_FALSE(tstrings::equals("AbC", "aBc", tstrings::CaseSensitive));
    EXPECT_TRUE(tstrings::equals("AbC", "aBc", tstrings::CaseInsensitive));
    EXPECT_FALSE(tstrings::equals("abc", "abcd", tstrings::CaseInsensitive));
    // With no mode given, two empty strings are equal.
    EXPECT_TRUE(tstrings::equals("", ""));
    // A raw value of 1 acts as case-insensitive and 2 as case-sensitive here, whatever the
    // enumerators are called.
    EXPECT_TRUE(tstrings::equals("A", "a", static_cast<tstrings::CompareType>(1)));
    EXPECT_FALSE(tstrings::equals("A", "a", static_cast<tstrings::CompareType>(2)));

    EXPECT_TRUE(tstrings::startsWith("-psn_1", "-psn_"));
    EXPECT_FALSE(tstrings::startsWith("-PSN_1", "-psn_"));
    EXPECT_TRUE(tstrings::startsWith("-PSN_1", "-psn_", tstrings::CaseInsensitive));
    EXPECT_TRUE(tstrings::startsWith("", ""));
    // A prefix or suffix longer than the text never matches.
    EXPECT_FALSE(tstrings::startsWith("ab", "abc"));
    EXPECT_TRUE(tstrings::endsWith("a/b/.", "/."));
    EXPECT_TRUE(tstrings::endsWith("FILE.CFG", ".cfg", tstrings::CaseInsensitive));
    EXPECT_FALSE(tstrings::endsWith("FILE.CFG", ".cfg"));
    EXPECT_TRUE(tstrings::endsWith("", ""));
    EXPECT_FALSE(tstrings::endsWith("c", "abc"));
}

TEST(tstrings, ToLowerFoldsAsciiLettersOnly) {
    // '@' comes just before 'A' and '[' just after 'Z' in ASCII, so a letter range that is off by
    // one would change them.
    EXPECT_EQ(tstrings::toLower("AZaz09-_[@"), "azaz09-_[@");
    // Bytes from 0x80 up pass through unchanged; only A to Z are folded.
    EXPECT_EQ(tstrings::toLower("\xC3\x84\x80\xFF"), "\xC3\x84\x80\xFF");
}

TEST(tstrings, Split) {
    const struct {
        const char* text;
        const char* delimiter;
        tstrings::SplitType type;
        Items expected;
    } cases[] = {
        {"a:b:c", ":", tstrings::KeepEmpty, {"a", "b", "c"}},
        {"a::b", ":", tstrings::KeepEmpty, {"a", "", "b"}},
        {":", ":", tstrings::KeepEmpty, {"", ""}},
        {"a:b:", ":", tstrings::KeepEmpty, {"a", "b", ""}},
        {"abc", ":", tstrings::KeepEmpty, {"abc"}},
        {"", ":", tstrings::KeepEmpty, {}},
        {"a::b", ":", tstrings::SkipEmpty, {"a", "b"}},
        {"a:b:", ":", tstrings::SkipEmpty, {"a", "b"}},
        {":", ":", static_cast<tstrings::SplitType>(7), {}},
        {"ab", "abc", tstrings::KeepEmpty, {"ab"}},
        {"abc", "", tstrings::KeepEmpty, {}},
        {"a:::b", "::", tstrings::KeepEmpty, {"a", ":b"}},
    };
    for (const auto& c : cases) {
        Items list;
        // Empty text gives no items, while a lone ":" gives two empty ones; an empty delimiter
        // gives none; a delimiter longer than the text leaves it whole; the unnamed type 7 drops
        // empty items; "a:::b" split at "::" matches from the left and gives "a" and ":b".
        tstrings::split(list, c.text, c.delimiter, c.type);
        EXPECT_EQ(list, c.expected) << "text '" << c.text << "' delimiter '" << c.delimiter << "'";
    }
}

TEST(tstrings, SplitAppendsToExistingItems) {
    Items list{"x"};
    // split appends to the list it is given and does not clear it first.
    tstrings::split(list, "a:b", ":", tstrings::KeepEmpty);
    EXPECT_EQ(list, (Items{"x", "a", "b"}));
}

// Matches do not overlap and are taken from the left: "aaaa" holds "aa" twice; replacement text is
// not searched again, so each of the 3 "a" in "aaa" becomes "aa", giving 6; an empty search
// changes nothing and counts 0. In "abababcabab" the match tried at 0 fails at index 4, where 'a'
// stands instead of 'c', and the search finds "ababc" at 2, giving "ab" + "X" + "abab".
TEST(tstrings, ReplaceAndCount) {
    const struct {
        const char *text, *search, *replacement, *expected;
        std::size_t count;
    } cases[] = {
        {"aaaa", "aa", "a", "aa", 2},
        {"aaa", "aa", "b", "ba", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"abc", "", "x", "abc", 0},
        {"abc", "z", "x", "abc", 0},
        {"", "a", "x", "", 0},
        {"$APPDIR/a:$APPDIR/b", "$APPDIR", "/d", "/d/a:/d/b", 2},
        {"$$$$APPDIR$", "$APPDIR", "/d", "$$$/d$", 1},
        {"xx", "xx", "", "", 1},
        {"ab", "abc", "x", "ab", 0},
        // A partial match that fails resumes inside itself.
        {"abababcabab", "ababc", "X", "abXabab", 1},
        {"aabaaab", "aab", "-", "-a-", 2},
        {"abcabdabcabcabd", "abcabd", "#", "#abc#", 2},
        {"$A$$AP$APP", "$APP", "/", "$A$$AP/", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tstrings::replace(c.text, c.search, c.replacement), c.expected)
            << "replace '" << c.search << "' in '" << c.text << "'";
        const std::string search = c.search;
        // One Occurrences object serves both count and replace, and its replace must give the same
        // text as the free replace.
        const tstrings::Occurrences occurrences(search);
        EXPECT_EQ(occurrences.count(c.text), c.count)
            << "count '" << c.search << "' in '" << c.text << "'";
        EXPECT_EQ(occurrences.replace(c.text, c.replacement), c.expected);
    }
}

TEST(tstrings, TrimKeepsInnerBytes) {
    // Only the ends are trimmed; an empty set of characters trims nothing.
    EXPECT_EQ(tstrings::trim("  b c\t", " \t"), "b c");
    EXPECT_EQ(tstrings::trim(" \t ", " \t"), "");
    EXPECT_EQ(tstrings::trim("", " "), "");
    EXPECT_EQ(tstrings::trim(" a ", ""), " a ");
}

TEST(tstrings, Join) {
    const Items none, one{"a"}, three{"a", "", "c"};
    // No items give an empty string, and an empty item still gets a separator on each side.
    EXPECT_EQ(tstrings::join(none.begin(), none.end(), ":"), "");
    EXPECT_EQ(tstrings::join(one.begin(), one.end(), ":"), "a");
    EXPECT_EQ(tstrings::join(three.begin(), three.end(), ", "), "a, , c");
}

TEST(tstrings, UnsafeFormatGrowsPastTheFirstBuffer) {
    // Strings of 300 and of exactly 256 characters must come back whole, along with a format of
    // mixed arguments.
    const std::string long300(300, 'x');
    const std::string result = tstrings::unsafe_format("%s", long300.c_str());
    EXPECT_EQ(result.size(), 300u);
    EXPECT_EQ(result, long300);
    const std::string exactly256(256, 'y');
    EXPECT_EQ(tstrings::unsafe_format("%s", exactly256.c_str()), exactly256);
    EXPECT_EQ(tstrings::unsafe_format("%d-%s", 42, "z"), "42-z");
}

TEST(tstrings, UnsafeFormatRejectsNullFormat) {
    // Through a pointer, as from code that does not know its format: the
    // compiler's format check would otherwise refuse the null.
    std::string (*const format)(const char*, ...) = tstrings::unsafe_format;
    // A null format is refused with std::invalid_argument.
    EXPECT_THROW(format(nullptr), std::invalid_argument);
}

TEST(tstrings, AnyStreamsPiecesInOrder) {
    tstrings::any message("x=");
    // Pieces of mixed types are written with no separators between them, and -3 keeps its sign.
    message << 12 << ' ' << std::string("y") << -3;
    EXPECT_EQ(message.str(), "x=12 y-3");
    // Streaming an empty C string leaves the text empty.
    EXPECT_EQ((tstrings::any() << "").str(), "");
}

}  // namespace
