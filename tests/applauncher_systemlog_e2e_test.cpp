// The record the real launcher leaves in the system log when it fails, as a
// system logger listening on /dev/log receives it, and the none that
// zelt-check leaves.

#include <syslog.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/SystemLog.h"
#include "testing/BundleFixture.h"
#include "testing/SystemLogCapture.h"

namespace {

using Args = std::vector<std::string>;
using Records = std::vector<SystemLogRecord>;

const char launcherName[] = "Notes";

class SystemLogTest : public testing::Test {
protected:
    // The launcher run with a logger on /dev/log; the same run without one
    // must have shown the user exactly the same.
    LoggedRun run(const Args& env) const {
        LoggedRun logged = runWithPrivateDevLog({bundle.launcherPath()}, bundle.environment(env));
        if (logged.skipped.empty()) {
            const ProcessResult unlogged = bundle.run({}, env);
            EXPECT_EQ(logged.process.exitStatus, unlogged.exitStatus);
            EXPECT_EQ(logged.process.err, unlogged.err);
            EXPECT_EQ(logged.process.out, unlogged.out);
        }
        return logged;
    }

    // One error record of the user facility per line, under the launcher's
    // name and process id.
    static Records failureRecords(const LoggedRun& logged, const Args& lines) {
        Records records;
        for (const std::string& line : lines) {
            records.push_back({LOG_USER | LOG_ERR, launcherName, logged.pid, line});
        }
        return records;
    }

    BundleFixture bundle{"Notes.app", launcherName};
};

TEST_F(SystemLogTest, FailureLeavesItsLineOnceUnderTheLaunchersName) {
    const std::string line = "Error opening \"" + bundle.configPath() +
                             "\" file: No such file or directory";
    for (const Args& env : {Args{}, Args{"ZELT_DEBUG=true"}}) {
        SCOPED_TRACE(env.empty() ? "without the trace" : "with the trace");
        const LoggedRun logged = run(env);
        if (!logged.skipped.empty()) {
            GTEST_SKIP() << logged.skipped;
        }
        EXPECT_EQ(logged.process.exitStatus, 1);
        EXPECT_NE(logged.process.err.find(line + "\n"), std::string::npos) << logged.process.err;
        EXPECT_EQ(logged.records, failureRecords(logged, {line}));
    }
}

TEST_F(SystemLogTest, EachFailingEntryIntoMainLeavesItsOwnRecord) {
    bundle.writeConfig("[Application]\napp.mainclass=M\n");
    bundle.installRuntime();

    const LoggedRun logged = run({"XELO_STANDIN_REENTER=1", "XELO_STANDIN_RESULT=1"});
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }

    EXPECT_EQ(logged.process.exitStatus, 1);
    EXPECT_EQ(logged.process.err, "Failed to launch ZARN\nFailed to launch ZARN\n");
    EXPECT_EQ(logged.records,
              failureRecords(logged, {"Failed to launch ZARN", "Failed to launch ZARN"}));
}

TEST_F(SystemLogTest, LauncherThatCannotFindItsOwnPathStillNamesItself) {
    bundle.writeConfig("[Application]\napp.mainclass=M\n");
    bundle.installRuntime();
    // Started through a relative path from a directory whose name does not
    // fit its buffer, the launcher cannot make its own path absolute; the
    // system then names the program after the file it was started from.
    const BundleFixture::RelativeStart start = bundle.relativeStartFromTooLongDirectory();

    const LoggedRun logged =
        runWithPrivateDevLog({start.launcher}, bundle.environment({}), start.workingDir);
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }

    const std::string line = "getcwd() failed. Error: " + std::string(std::strerror(ERANGE));
    EXPECT_EQ(logged.process.err, line + "\n");
    EXPECT_EQ(logged.records, failureRecords(logged, {line}));
}

// A runtime directory of any length makes a line that one datagram cannot
// carry; the user still sees all of it.
TEST_F(SystemLogTest, LongLineIsWholeOnStandardErrorAndCutInTheRecord) {
    const std::string dir = "/" + std::string(300 * 1000, 'd');
    bundle.writeConfig("[Application]\napp.runtime=" + dir + "\n");

    const LoggedRun logged = run({});
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }

    const std::string line = "Failed to find ZARN in \"" + dir + "\" directory.";
    EXPECT_EQ(logged.process.exitStatus, 1);
    EXPECT_EQ(logged.process.err, line + "\n");
    EXPECT_EQ(logged.records,
              failureRecords(logged, {line.substr(0, SystemLog::maxRecordBytes) + "..."}));
}

// The record is the line the user sees: a CR of a CR LF file and an escape
// sequence show as escapes in both.
TEST_F(SystemLogTest, ControlBytesShowAsEscapesInTheRecordToo) {
    bundle.writeConfig("[Application]\r\napp.runtime=$ROOTDIR/rt\x1B[2J\r\n");

    const LoggedRun logged = run({});
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }

    const std::string line =
        "Failed to find ZARN in \"" + bundle.root() + "/rt\\x1B[2J\\r\" directory.";
    EXPECT_EQ(logged.process.exitStatus, 1);
    EXPECT_EQ(logged.process.err, line + "\n");
    EXPECT_EQ(logged.records, failureRecords(logged, {line}));
}

TEST_F(SystemLogTest, SuccessfulRunLeavesNothing) {
    bundle.writeConfig("[Application]\napp.mainclass=M\n");
    bundle.installRuntime();

    // Not with the trace: it shows addresses, which differ from run to run.
    for (const Args& env : {Args{}, Args{"XELO_STANDIN_REENTER=2"}}) {
        const LoggedRun logged = run(env);
        if (!logged.skipped.empty()) {
            GTEST_SKIP() << logged.skipped;
        }
        EXPECT_EQ(logged.process.exitStatus, 0) << logged.process.err;
        EXPECT_EQ(logged.records, Records{});
    }
}

// The checker runs in a terminal and prints its own report: the launcher's
// failure that it finds is not left in the system log, as the launcher does.
TEST_F(SystemLogTest, CheckerNeverWritesToIt) {
    bundle.writeConfig("[Application]\n");

    const LoggedRun launched = runWithPrivateDevLog({bundle.launcherPath()}, bundle.environment({}));
    if (!launched.skipped.empty()) {
        GTEST_SKIP() << launched.skipped;
    }
    const LoggedRun checked =
        runWithPrivateDevLog({ZELT_CHECK_PATH, bundle.root()}, bundle.environment({}));

    EXPECT_EQ(launched.records.size(), 1u);
    EXPECT_EQ(checked.process.exitStatus, 1) << checked.process.err;
    EXPECT_NE(checked.process.out.find("\nerror[launcher-fails]: Failed to find ZARN in "),
              std::string::npos)
        << checked.process.out;
    EXPECT_EQ(checked.records, Records{});
}

}  // namespace
