// The records the system-log service forms, as a logger on /dev/log receives
// them, for texts that a naive use of syslog(3) would mangle.

#include <syslog.h>

#include <gtest/gtest.h>

#include "testing/SystemLogCapture.h"

namespace {

struct HostileText {
    const char* name;
    std::string text;
};

std::string bytesFrom0x80() {
    std::string bytes;
    for (int byte = 0x80; byte <= 0xff; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

TEST(SystemLog, HostileTextArrivesByteForByte) {
    const HostileText cases[] = {
        {"conversions", "100% of %s %n %x %% %", },
        {"path far beyond PATH_MAX",
         "Failed to find ZARN in \"/" + std::string(32 * 1024, 'd') + "\" directory."},
        {"bytes from 0x80 up", "Error opening \"/Apps/" + bytesFrom0x80() + ".cfg\" file"},
    };
    for (const HostileText& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        const LoggedRun logged = runWithPrivateDevLog(
            {ZELT_SYSTEM_LOG_WRITER_PATH, "Notes", hostile.text}, inheritedEnvironment());
        if (!logged.skipped.empty()) {
            GTEST_SKIP() << logged.skipped;
        }
        EXPECT_EQ(logged.process.exitStatus, 0) << logged.process.err;
        EXPECT_EQ(logged.records, (std::vector<SystemLogRecord>{
                                      {LOG_USER | LOG_ERR, "Notes", logged.pid, hostile.text}}));
    }
}

TEST(SystemLog, EmptyIdentLeavesTheNameToTheSystem) {
    const LoggedRun logged =
        runWithPrivateDevLog({ZELT_SYSTEM_LOG_WRITER_PATH, "", "text"}, inheritedEnvironment());
    if (!logged.skipped.empty()) {
        GTEST_SKIP() << logged.skipped;
    }
    EXPECT_EQ(logged.records, (std::vector<SystemLogRecord>{
                                  {LOG_USER | LOG_ERR, "zelt_system_log_writer", logged.pid,
                                   "text"}}));
}

}  // namespace
