#include "testing/ChildProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "testing/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ChildProcess, RunsWithExactlyTheGivenArgumentsEnvironmentAndDirectory) {
    const TempDir dir("zelt-child");
    const struct {
        const char* name;
        std::string path;
        Strings argv;
        Strings env;
        std::string workingDir;
        ProcessResult expected;
    } cases[] = {
        {"environment, nothing inherited",
         "/usr/bin/env",
         {"env"},
         {"A=1", "B=two words", "EMPTY="},
         {},
         {0, 0, "A=1\nB=two words\nEMPTY=\n", ""}},
        {"working directory",
         "/bin/sh",
         {"sh", "-c", "pwd"},
         {},
         dir.path(),
         {0, 0, dir.path() + "\n", ""}},
        {"streams apart, exit status",
         "/bin/sh",
         {"sh", "-c", "echo out; echo err >&2; exit 3"},
         {},
         {},
         {3, 0, "out\n", "err\n"}},
        {"ended by a signal",
         "/bin/sh",
         {"sh", "-c", "kill -TERM $$"},
         {},
         {},
         {-1, SIGTERM, "", ""}},
        {"name without a slash found in PATH", "env", {"env"}, {"X=y"}, {}, {0, 0, "X=y\n", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = runProcess(c.path, c.argv, c.env, c.workingDir);
        EXPECT_EQ(result.exitStatus, c.expected.exitStatus);
        EXPECT_EQ(result.termSignal, c.expected.termSignal);
        EXPECT_EQ(result.out, c.expected.out);
        EXPECT_EQ(result.err, c.expected.err);
    }
}

// A child that fills one pipe while the other is not read would block forever.
TEST(ChildProcess, DrainsBothStreamsOfAChildThatWritesMoreThanAPipeHolds) {
    const ProcessResult result = runProcess(
        "/bin/sh", {"sh", "-c", "head -c 300000 /dev/zero >&2; head -c 200000 /dev/zero"}, {});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err.size(), 300000u);
    EXPECT_EQ(result.out.size(), 200000u);
}

// The limit holds through the exec, for the program that was started.
TEST(ChildProcess, EndsAProgramThatRunsPastItsLimit) {
    const ProcessResult result =
        runProcess("/bin/sh", {"sh", "-c", "exec sleep 30"}, {}, {}, {}, 1);
    EXPECT_EQ(result.exitStatus, -1);
    EXPECT_EQ(result.termSignal, SIGALRM);
}

TEST(ChildProcess, OutputFileTakesBothStreamsInTheOrderWritten) {
    const TempDir dir("zelt-child");
    const std::string log = dir.path("log");
    std::ofstream(log) << "old content, longer than the new one\n";
    const ProcessResult result =
        runProcess("/bin/sh", {"sh", "-c", "echo one; echo two >&2; echo three"}, {}, {}, log);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(fileText(log), "one\ntwo\nthree\n");
}

// The pipes that capture a child's streams and report its start are made
// before it is forked; none of their ends may reach the program it runs,
// which sees only the descriptors this process hands down on purpose.
TEST(ChildProcess, AStartedProgramHoldsNoneOfThePipes) {
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_NE(lowestFree, -1);
    ::close(lowestFree);
    // The pipes take the lowest free descriptors; this range holds them all.
    const int last = lowestFree + 16;
    std::string inherited;
    for (int fd = 3; fd <= last; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags != -1 && (flags & FD_CLOEXEC) == 0) {
            inherited += std::to_string(fd) + "\n";
        }
    }
    // Each redirection is tried in a program of its own: bash keeps copies
    // of descriptors that it redirects for its own built-in commands.
    const ProcessResult result =
        runProcess("bash",
                   {"bash", "-c",
                    "for ((fd = 3; fd <= $1; ++fd)); do\n"
                    "  /usr/bin/env true <&\"$fd\" 2>/dev/null && echo \"$fd\"\n"
                    "done; true",
                    "bash", std::to_string(last)},
                   {});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, inherited);
}

TEST(ChildProcess, ForkedBodyGivesItsStatusAndItsOwnOutput) {
    const struct {
        const char* name;
        int (*body)();
        ProcessResult expected;
    } cases[] = {
        {"streams apart, exit status",
         [] {
             std::cout << "out";
             std::fputs("err", stderr);
             return 3;
         },
         {3, 0, "out", "err"}},
        {"ended by a signal", [] { return std::raise(SIGTERM); }, {-1, SIGTERM, "", ""}},
    };
    // Left in this process's buffer, not to be written again by the child.
    std::printf("(written before the fork) ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult result = runForked(c.body);
        EXPECT_EQ(result.exitStatus, c.expected.exitStatus);
        EXPECT_EQ(result.termSignal, c.expected.termSignal);
        EXPECT_EQ(result.out, c.expected.out);
        EXPECT_EQ(result.err, c.expected.err);
    }
}

TEST(ChildProcess, FailsToStartWhatCannotRun) {
    const TempDir dir("zelt-child");
    std::ofstream(dir.path("plain")) << "not a program\n";
    for (const std::string& path :
         {dir.path("missing"), dir.path("plain"), std::string("zelt-no-such-tool")}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(runProcess(path, {path}, {}), std::runtime_error);
    }
    EXPECT_THROW(runProcess("/bin/sh", {"sh", "-c", "true"}, {}, dir.path("missing")),
                 std::runtime_error);
}

}  // namespace
