// Reading a launcher's version from its file, in chunks.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "check/LauncherVersion.h"
#include "testing/TempDir.h"
#include "version/Version.h"

namespace {

// Texts are built from the build's own prefix, so the cases hold whatever it is.
const std::string prefix = ZELT_LAUNCHER_VERSION_PREFIX;

std::optional<std::string> versionOf(const std::string& content) {
    const TempDir dir("zelt-version");
    const std::string path = dir.path("launcher");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary) << content;
    return readLauncherVersion(path);
}

// `text` after `offset` bytes of filler, then more filler.
std::string at(std::size_t offset, const std::string& text) {
    // The filler after the text keeps it from ending the file, so only the text's own NUL can end
    // the version.
    return std::string(offset, 'z') + text + std::string(100, '\x7F');
}

TEST(LauncherVersion, FoundWhereverItLiesInTheFile) {
    const std::size_t chunk = launcherVersionChunkSize;
    const std::string text = prefix + "1.2.3-rc1+b7" + '\0';
    // These offsets sit around chunk edges. At chunk - text.size() the NUL is a chunk's last byte,
    // and one more puts it first in the next chunk. At chunk - prefix.size() the prefix ends at
    // the edge. chunk - 3 and chunk - 1 split the text across the edge, and the last two start
    // past the first chunk.
    for (std::size_t offset : {std::size_t{0}, std::size_t{1000}, chunk - text.size(),
                               chunk - text.size() + 1, chunk - prefix.size(), chunk - 3,
                               chunk - 1, chunk, 3 * chunk + 17}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(versionOf(at(offset, text)), "1.2.3-rc1+b7");
    }
    // Ending the file.
    EXPECT_EQ(versionOf(std::string(chunk - 4, '\0') + text), "1.2.3-rc1+b7");
}

TEST(LauncherVersion, OnlyAVersionTextEndedByNulCounts) {
    const std::string longest(maxLauncherVersionLength, '9');
    // Prefixes followed by text that is no version are skipped, and the first complete version
    // wins over the later "3.0". In the last case "1." fills a chunk's last two bytes and "\n"
    // opens the next chunk, so a refused candidate across the edge must not hide "4.5".
    const struct {
        const char* what;
        std::string content;
        std::optional<std::string> version;
    } cases[] = {
        {"empty file", "", std::nullopt},
        {"no version text", at(5000, "zelt-launcher"), std::nullopt},
        {"no version after the prefix", at(10, prefix + '\0'), std::nullopt},
        {"not ended by NUL", at(10, prefix + "1.0.0 "), std::nullopt},
        {"cut by the file's end", std::string(10, 'z') + prefix + "1.0.0", std::nullopt},
        {"a byte that no version holds", at(10, prefix + "1.0/0" + '\0'), std::nullopt},
        {"the longest version", at(10, prefix + longest + '\0'), longest},
        {"one byte too long", at(10, prefix + longest + "9" + '\0'), std::nullopt},
        {"the first good one after false starts",
         at(10, prefix + prefix + "x " + prefix + '\0' + prefix + "2.0" + '\0' + prefix + "3.0" +
                    '\0'),
         "2.0"},
        {"a false start cut by the chunk's end",
         at(launcherVersionChunkSize - prefix.size() - 2, prefix + "1.\n" + prefix + "4.5" + '\0'),
         "4.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(versionOf(c.content), c.version);
    }
}

// Only a regular file is read: a FIFO without a writer would keep a reader
// waiting, and /dev/zero never ends.
TEST(LauncherVersion, AFileThatCannotBeReadOrIsNoRegularFileNamesNone) {
    const TempDir dir("zelt-version");
    // The FIFO is never opened for writing, so an ordinary open of it would wait; nullopt is
    // expected without waiting.
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0755), 0);
    for (const std::string& path :
         {dir.path("missing"), dir.path(), dir.path("fifo"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(readLauncherVersion(path), std::nullopt);
    }
}

// Sparse files: zeros up to the version text.
TEST(LauncherVersion, OnlyTheFirstBytesOfAHugeFileAreRead) {
    const TempDir dir("zelt-version");
    const std::string path = dir.path("launcher");
    const std::string text = prefix + "1.0" + '\0';
    // end is the offset just past the NUL. At maxLauncherBytes the NUL is the last byte read; one
    // byte later it lies beyond.
    const struct {
        std::uint64_t end;  // of the version text, in the file
        std::optional<std::string> version;
    } cases[] = {
        {maxLauncherBytes, "1.0"},
        {maxLauncherBytes + 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            // Seeking past the end of the emptied file leaves a hole that reads as zeros, so the
            // file reaches the offset without that many bytes being written. "more" keeps the file
            // going past the text.
            file.seekp(static_cast<std::streamoff>(c.end - text.size()));
            file << text << "more";
        }
        EXPECT_EQ(readLauncherVersion(path), c.version);
    }
}

TEST(LauncherVersion, WarnsUnlessTheLauncherIsThisVersion) {
    const std::string own = zeltVersion;
    EXPECT_EQ(launcherVersionWarning("/b/app", own), std::nullopt);

    const std::optional<Finding> older = launcherVersionWarning("/b/app", "0.9");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->message, "the launcher is version 0.9, zelt-check " + own +
                                  "; this report is what launcher " + own + " would do");
    EXPECT_EQ(older->code, FindingCodes::launcherVersion);
    EXPECT_EQ(older->file, "/b/app");
    EXPECT_EQ(older->line, 0u);

    const std::optional<Finding> none = launcherVersionWarning("/b/app", std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->message, "the launcher names no version: it is older than " + own +
                                 " or not zelt's; this report is what launcher " + own +
                                 " would do");
}

}  // namespace
