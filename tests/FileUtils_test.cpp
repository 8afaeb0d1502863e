/*
 * Checks FileUtils' path helpers against tables of expected results. Each PathParts row is run
 * twice: once as written, and once with every "/" turned into "\". That means both separators must
 * split a path the same way. The other tests use each separator only where their rows spell it
 * out.
 */
#include "base/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The same table holds for "\" in place of every "/".
std::string backslashed(std::string path) {
    // Only the byte '/' is replaced, so bytes from 0x80 up stay as they are; in the last table row
    // only its one plain "/" changes.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// An empty string here is an expected result, not a missing one.
struct PathCase {
    const char *input, *dirname, *basename, *suffix, *withoutTrailingSlash;
};

// A trailing separator leaves an empty basename and a dirname of all before it, so "a/b//" gives
// "a/b". A lone root gives "" both for dirname and for removeTrailingSlash. A final "." drops its
// parent too ("a/b/." has dirname "a"), while ".." does not ("a/.." has dirname "a"). The suffix
// runs from the basename's last "." and ".profile" is all suffix, but "..", "..x" and "a/..b" have
// none.
const PathCase pathCases[] = {
    {"", "", "", "", ""},
    {"a", "", "a", "", "a"},
    {"/", "", "", "", ""},
    {"//", "", "", "", ""},
    {"/a", "", "a", "", "/a"},
    {"a/", "a", "", "", "a"},
    {"a/b", "a", "b", "", "a/b"},
    {"a//b", "a", "b", "", "a//b"},
    {"a/b/", "a/b", "", "", "a/b"},
    {"a/b//", "a/b", "", "", "a/b"},
    {"/usr/lib", "/usr", "lib", "", "/usr/lib"},
    {".", "", ".", ".", "."},
    {"..", "", "..", "", ".."},
    {"/.", "", ".", ".", "/."},
    {"a/.", "", ".", ".", "a/."},
    {"a/b/.", "a", ".", ".", "a/b/."},
    {"a/..", "a", "..", "", "a/.."},
    {"./a", ".", "a", "", "./a"},
    {"../a", "..", "a", "", "../a"},
    {"a/./b", "a/.", "b", "", "a/./b"},
    {"file.txt", "", "file.txt", ".txt", "file.txt"},
    {"a.tar.gz", "", "a.tar.gz", ".gz", "a.tar.gz"},
    {"dir.d/file", "dir.d", "file", "", "dir.d/file"},
    {".profile", "", ".profile", ".profile", ".profile"},
    {"a/.profile", "a", ".profile", ".profile", "a/.profile"},
    {"x.", "", "x.", ".", "x."},
    {"a..", "", "a..", ".", "a.."},
    {"a..b", "", "a..b", ".b", "a..b"},
    {"..x", "", "..x", "", "..x"},
    {"...x", "", "...x", ".x", "...x"},
    {"a/..b", "a", "..b", "", "a/..b"},
    // Bytes from 0x80 up whose low seven bits are "/", "\" or "." are plain bytes.
    {"\xC3\xA9\xAF\xDC/x\xAE.\xFF", "\xC3\xA9\xAF\xDC", "x\xAE.\xFF", ".\xFF",
     "\xC3\xA9\xAF\xDC/x\xAE.\xFF"},
};

TEST(FileUtils, PathParts) {
    for (const auto& c : pathCases) {
        for (const bool back : {false, true}) {
            // The branches are std::string and const char*, so the lambda returns std::string and
            // every expectation is compared as a string.
            const auto convert = [back](const char* s) { return back ? backslashed(s) : s; };
            const std::string input = convert(c.input);
            SCOPED_TRACE("input '" + input + "'");
            EXPECT_EQ(FileUtils::dirname(input), convert(c.dirname));
            EXPECT_EQ(FileUtils::basename(input), convert(c.basename));
            EXPECT_EQ(FileUtils::suffix(input), convert(c.suffix));
            EXPECT_EQ(FileUtils::removeTrailingSlash(input), convert(c.withoutTrailingSlash));
        }
    }
}

// Walking up from an absolute path never leaves it: the root is the top.
TEST(FileUtils, AbsoluteDirnameStopsAtTheRoot) {
    // Where dirname gives "" for "/a", absoluteDirname gives "/". So "/usr" goes to "/", "/" stays
    // "/", and "/a/." drops both "." and "a".
    const struct {
        const char *input, *expected;
    } cases[] = {
        {"/usr/bin/app", "/usr/bin"},
        {"/usr/bin", "/usr"},
        {"/usr", "/"},
        {"/", "/"},
        {"//x", "/"},
        {"/a/b/.", "/a"},
        {"/a/.", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::absoluteDirname(c.input), c.expected) << c.input;
    }
}

// True only when a whole component between separators of either kind is "." or "..". Names that
// merely hold dots ("...", ".a", "a.", "..b", "b..") are false, and "", "/" and "//" hold no
// component.
TEST(FileUtils, HasDotComponent) {
    const struct {
        const char* input;
        bool expected;
    } cases[] = {
        {".", true},         {"..", true},      {"/.", true},     {"./a", true},
        {"a/../b", true},    {"/a/b/..", true}, {"a//./b", true}, {"a\\..\\b", true},
        {"", false},         {"/", false},      {"a", false},     {"/a/b", false},
        {"...", false},      {".a", false},     {"a.", false},    {"/a/..b/c", false},
        {"/a/b../c", false}, {"/.../x", false}, {"//", false},    {".profile/x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::hasDotComponent(c.input), c.expected) << c.input;
    }
}

TEST(FileUtils, CombinePath) {
    // Every separator at the parent's end is dropped, at most one at the child's start, and one
    // "/" joins them. So "a//" + "/b" gives "a/b", but "a" + "//b" gives "a//b". When either side
    // is empty, the other comes back unchanged.
    const struct {
        const char *parent, *child, *expected;
    } cases[] = {
        {"", "", ""},
        {"a", "", "a"},
        {"a/", "", "a/"},
        {"", "b", "b"},
        {"", "/b", "/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a//", "/b", "a/b"},
        {"a", "//b", "a//b"},
        {"/", "b", "/b"},
        {"//", "b", "/b"},
        {"/", "/", "/"},
        {"a/", "/", "a/"},
        {"a", "b/", "a/b/"},
        // Backslashes are removed like slashes, but the inserted separator is "/".
        {"a\\", "\\b", "a/b"},
        {"a\\", "", "a\\"},
        {"", "\\b", "\\b"},
        {"a", "\\\\b", "a/\\b"},
        {"\\/", "b", "/b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::combinePath(c.parent, c.child), c.expected)
            << "'" << c.parent << "' + '" << c.child << "'";
    }
}

// The new suffix replaces what suffix() gives, or is appended when that is empty. "a.." has suffix
// "." and becomes "a..x", while ".." has none and becomes "...x". A "." before the last separator
// is not the basename's.
TEST(FileUtils, ReplaceSuffix) {
    const struct {
        const char *path, *newSuffix, *expected;
    } cases[] = {
        {"a.txt", ".cfg", "a.cfg"},
        {"a", ".cfg", "a.cfg"},
        {"a.b/c", ".cfg", "a.b/c.cfg"},
        {"a.tar.gz", ".zip", "a.tar.zip"},
        {"dir/app.exe", "", "dir/app"},
        {".profile", ".x", ".x"},
        {"a..", ".x", "a..x"},
        {"..", ".x", "...x"},
        {"a.b\\c", ".cfg", "a.b\\c.cfg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::replaceSuffix(c.path, c.newSuffix), c.expected) << c.path;
    }
}

TEST(FileUtils, NormalizePathTurnsBackslashesOnly) {
    EXPECT_EQ(FileUtils::normalizePath("a\\b//c\\..\\D"), "a/b//c/../D");
    EXPECT_TRUE(FileUtils::isDirSeparator('\\'));
    EXPECT_FALSE(FileUtils::isDirSeparator(':'));
}

}  // namespace
