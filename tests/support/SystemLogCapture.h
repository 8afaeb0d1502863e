#ifndef ZELT_TESTING_SYSTEMLOGCAPTURE_H
#define ZELT_TESTING_SYSTEMLOGCAPTURE_H

#include <ostream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

// One record as this machine's syslog(3) sends it to /dev/log:
// "<{priority}>{timestamp} {ident}[{pid}]: {text}".
struct SystemLogRecord {
    int priority = -1;  // -1 for a datagram of another shape, all of which is then `text`
    std::string ident;
    long pid = -1;
    std::string text;
};

bool operator==(const SystemLogRecord& a, const SystemLogRecord& b);
std::ostream& operator<<(std::ostream& out, const SystemLogRecord& record);

// What a program did with a datagram socket of the test's own as its /dev/log.
struct LoggedRun {
    std::string skipped;   // why it could not be run so; empty when it ran
    ProcessResult process;  // as runProcess() reports it
    long pid = -1;          // the program's process id
    std::vector<SystemLogRecord> records;  // every datagram sent to /dev/log, in order
};

// Runs `argv` (program path first) as runProcess() does, in a mount namespace
// of its own whose /dev/log is a socket that this function binds and reads.
// That needs root and a system that grants mount namespaces; without them
// nothing runs and `skipped` says why.
LoggedRun runWithPrivateDevLog(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env,
                               const std::string& workingDir = {});

#endif  // ZELT_TESTING_SYSTEMLOGCAPTURE_H
