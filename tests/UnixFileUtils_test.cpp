#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "base/FileUtils.h"
#include "testing/RaisedError.h"
#include "testing/ScopedCurrentDir.h"
#include "testing/TempDir.h"

namespace {

// Runs each test in a fresh temporary directory and returns to the
// original working directory afterwards.
class FileSystemTest : public testing::Test {
protected:
    const TempDir dir{"zelt-fs"};
    const ScopedCurrentDir inDir{dir.path()};
};

TEST_F(FileSystemTest, IsFileExistsFollowsLinks) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    ASSERT_EQ(symlink("missing", "dangling"), 0);
    ASSERT_EQ(symlink("dir", "dirlink"), 0);
    EXPECT_TRUE(FileUtils::isFileExists("dir"));
    EXPECT_TRUE(FileUtils::isFileExists(dir.path("dirlink")));
    EXPECT_FALSE(FileUtils::isFileExists("dangling"));
    EXPECT_FALSE(FileUtils::isFileExists("missing"));
    EXPECT_FALSE(FileUtils::isFileExists(""));
    // The system would see "dir" alone.
    EXPECT_FALSE(FileUtils::isFileExists(std::string("dir\0", 4)));
    EXPECT_FALSE(FileUtils::isFileExists(std::string("dir\0/x", 6)));
}

// Links followed: a link to a file is one, a FIFO, a device, a directory and
// a link to any of them are not.
TEST_F(FileSystemTest, IsRegularFile) {
    ASSERT_EQ(mkdir("dir", 0755), 0);
    std::ofstream("file") << "x";
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(symlink("file", "filelink"), 0);
    ASSERT_EQ(symlink("fifo", "fifolink"), 0);
    ASSERT_EQ(symlink("/dev/null", "devlink"), 0);
    ASSERT_EQ(symlink("missing", "dangling"), 0);
    const struct {
        std::string path;
        bool regular;
    } cases[] = {
        {"file", true},      {dir.path("filelink"), true},
        {"dir", false},      {"fifo", false},
        {"fifolink", false}, {"devlink", false},
        {"dangling", false}, {"missing", false},
        {"", false},         {std::string("file\0", 5), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::isRegularFile(c.path), c.regular) << c.path;
    }
}

TEST_F(FileSystemTest, ToAbsolutePath) {
    EXPECT_EQ(FileUtils::toAbsolutePath(""), dir.path());
    EXPECT_EQ(FileUtils::toAbsolutePath("a/../b/./c"), dir.path("a/../b/./c"));
    EXPECT_EQ(FileUtils::toAbsolutePath("/x/./y"), "/x/./y");
    EXPECT_EQ(FileUtils::toAbsolutePath("\\x"), "\\x");
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(FileUtils::toAbsolutePath("a"), "/a");
}

// Every link is followed, and ".." counts from where the link leads, not
// from the link's own directory.
TEST_F(FileSystemTest, ToCanonicalPathResolvesLinksAndDots) {
    ASSERT_EQ(mkdir("a", 0755), 0);
    ASSERT_EQ(mkdir("a/b", 0755), 0);
    ASSERT_EQ(symlink("a/b", "link"), 0);
    const struct {
        std::string input, expected;
    } cases[] = {
        {dir.path("a/b/.."), dir.path("a")},  {dir.path("./a/./b/"), dir.path("a/b")},
        {dir.path("link/.."), dir.path("a")}, {dir.path("link"), dir.path("a/b")},
        {"link/../b", dir.path("a/b")},       {"/..", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::toCanonicalPath(c.input), c.expected) << c.input;
    }
}

TEST_F(FileSystemTest, ToCanonicalPathFailsForWhatTheSystemCannotResolve) {
    std::ofstream("file") << "x";
    const struct {
        std::string input;
        int error;
    } cases[] = {
        {"missing/..", ENOENT},
        {"file/..", ENOTDIR},
        // The system would see "file" alone, which it resolves.
        {std::string("file\0/x", 7), ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const RaisedError error = raisedError([&] { FileUtils::toCanonicalPath(c.input); });
        EXPECT_EQ(error.raw, "realpath(" + withVisibleNuls(c.input) +
                                 ") failed. Error: " + std::strerror(c.error));
        EXPECT_NE(error.full.find(") at toCanonicalPath(): "), std::string::npos) << error.full;
    }
}

TEST_F(FileSystemTest, ToAbsolutePathFailsForACurrentDirectoryBeyondTheBuffer) {
    // Nest directories until the path no longer fits 1023 bytes plus its NUL.
    const std::string name(100, 'd');
    std::string path = dir.path();
    while (path.size() <= 1023) {
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        path += "/" + name;
    }
    SCOPED_TRACE("a current directory of " + std::to_string(path.size()) + " bytes");
    EXPECT_EQ(raisedError([] { FileUtils::toAbsolutePath("relative"); }).raw,
              "getcwd() failed. Error: " + std::string(strerror(ERANGE)));
    EXPECT_EQ(FileUtils::toAbsolutePath("/abs"), "/abs");
}

}  // namespace
