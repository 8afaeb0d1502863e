// The trace examples of docs/errors.md held against real runs: the worked
// example of docs/configuration.md, started with the trace on in a bundle
// of its own, prints the lines the manual shows. In the manual "{line}"
// stands for a source line and "{address}" for an address; "..." leaves
// lines out.

#include <gtest/gtest.h>

#include <regex>

#include "testing/BundleFixture.h"
#include "testing/ManualText.h"

namespace {

using Lines = std::vector<std::string>;

// Where the manual's example bundle lies.
const std::string exampleRoot = "/tmp/zelt-example";

std::string escaped(const std::string& text) {
    static const std::regex special("[.^$|()\\[\\]{}*+?\\\\]");
    return std::regex_replace(text, special, "\\$&");
}

// A line of the manual as a pattern for the real trace, with the example's
// root replaced by `root`. The sizes of the launch block grow by the bytes
// that `root` adds to each of the `rootCount` texts in the block.
std::regex tracePattern(std::string line, const std::string& root, size_t rootCount) {
    std::smatch size;
    if (std::regex_search(line, size, std::regex("(Need|Initialized) ([0-9]+) bytes"))) {
        const size_t bytes = std::stoul(size[2]) + rootCount * (root.size() - exampleRoot.size());
        line.replace(size.position(2), size.length(2), std::to_string(bytes));
    }
    std::string pattern;
    static const std::regex placeholder("\\{line\\}|\\{address\\}|" + escaped(exampleRoot));
    std::sregex_token_iterator piece(line.begin(), line.end(), placeholder, {-1, 0});
    for (; piece != std::sregex_token_iterator(); ++piece) {
        const std::string text = *piece;
        pattern += text == "{line}"      ? "[0-9]+"
                   : text == "{address}" ? "0x[0-9a-f]+"
                   : text == exampleRoot ? escaped(root)
                                         : escaped(text);
    }
    return std::regex(pattern);
}

// Expects `trace` to be the manual's `shown` lines, in order, where "..."
// stands for any lines.
void expectTraceShows(const Lines& trace, const Lines& shown, const std::string& root,
                      size_t rootCount) {
    ASSERT_FALSE(shown.empty());
    size_t t = 0;
    for (size_t s = 0; s < shown.size(); ++s) {
        if (shown[s] == "...") {
            ASSERT_LT(s + 1, shown.size());
            const std::regex next = tracePattern(shown[s + 1], root, rootCount);
            while (t < trace.size() && !std::regex_match(trace[t], next)) {
                ++t;
            }
            continue;
        }
        ASSERT_LT(t, trace.size()) << "the trace ends before: " << shown[s];
        EXPECT_TRUE(std::regex_match(trace[t], tracePattern(shown[s], root, rootCount)))
            << "manual: " << shown[s] << "\ntrace:  " << trace[t];
        ++t;
    }
    EXPECT_EQ(t, trace.size()) << "the trace goes on after the manual's last line";
}

size_t occurrences(const Lines& trace, const std::string& root) {
    size_t count = 0;
    for (const std::string& line : trace) {
        if (line.rfind("xelo ", 0) == 0) {
            for (size_t at = line.find(root); at != std::string::npos;
                 at = line.find(root, at + root.size())) {
                ++count;
            }
        }
    }
    return count;
}

class ManualTraceTest : public testing::Test {
protected:
    ManualTraceTest() {
        std::string config;
        for (const std::string& line :
             fencedBlock(sourceText("docs/configuration.md"), "### A worked example", "ini")) {
            config += line + "\n";
        }
        bundle.writeConfig(config);
        bundle.writeFile(bundle.appDir() + "/splash.png", "");
    }

    BundleFixture bundle{"Notes.app", "Notes"};
};

TEST_F(ManualTraceTest, SuccessfulRunOfTheWorkedExample) {
    bundle.installRuntime();

    const ProcessResult result = bundle.run({}, {"ZELT_DEBUG=true"});

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Lines trace = lines(result.err);
    expectTraceShows(trace, fencedBlock(sourceText("docs/errors.md"), "## Tracing a run", "text"),
                     bundle.tempDir(), occurrences(trace, bundle.tempDir()));
}

TEST_F(ManualTraceTest, FailedRunEndsWithTheThreeRecordsShown) {
    const ProcessResult result = bundle.run({}, {"ZELT_DEBUG=true"});

    ASSERT_EQ(result.exitStatus, 1) << result.err;
    const Lines shown = fencedBlock(sourceText("docs/errors.md"), "**When a run fails**", "text");
    Lines trace = lines(result.err);
    ASSERT_GE(trace.size(), shown.size()) << result.err;
    trace.erase(trace.begin(), trace.end() - static_cast<std::ptrdiff_t>(shown.size()));
    expectTraceShows(trace, shown, bundle.tempDir(), 0);
}

}  // namespace
