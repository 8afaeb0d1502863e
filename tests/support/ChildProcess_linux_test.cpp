// What only Linux shows: a process's own argument vector, in /proc.
#include <gtest/gtest.h>

#include "testing/ChildProcess.h"

namespace {

TEST(ChildProcess, RunsWithExactlyTheGivenArgumentVector) {
    // The shell's own argument vector; the last command keeps the shell
    // from handing its process over to tr.
    const std::string printArgv = "tr '\\0' '|' </proc/$$/cmdline; true";
    const ProcessResult result =
        runProcess("/bin/sh", {"named", "-c", printArgv, "x", "", "a b"}, {});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.out, "named|-c|" + printArgv + "|x||a b|");
    EXPECT_EQ(result.err, "");
}

}  // namespace
