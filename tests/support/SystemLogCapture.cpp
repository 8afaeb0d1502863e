/*
 * Runs a program through the namespace helper, with a datagram socket bound in a temporary
 * directory standing in for its /dev/log, then drains every datagram the program sent and splits
 * each into priority, ident, pid and text. The socket is bound before the helper starts and read
 * only after runProcess returns, so all datagrams are collected in one pass. A run without root,
 * or one whose helper exits with 125, comes back with skipped set instead of records.
 */
#include "testing/SystemLogCapture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "testing/TempDir.h"

namespace {

// The helper's exit status when the system refuses it a mount namespace.
const int namespaceNotPermitted = 125;

[[noreturn]] void fail(const std::string& call) {
    throw std::runtime_error(call + " failed: " + std::strerror(errno));
}

// A datagram socket bound at a path, as a system logger binds /dev/log.
class DatagramSocket {
public:
    explicit DatagramSocket(const std::string& path) : fd(::socket(AF_UNIX, SOCK_DGRAM, 0)) {
        if (fd == -1) {
            fail("socket");
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path must hold the path and its terminating NUL, so a path as long as the field or
        // longer is refused before bind.
        if (path.size() >= sizeof(address.sun_path)) {
            ::close(fd);
            throw std::runtime_error("socket path too long: " + path);
        }
        // The + 1 copies the NUL as well, which ends the path that bind reads.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            fail("bind(" + path + ")");
        }
    }
    ~DatagramSocket() { ::close(fd); }
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    // Every datagram waiting, in the order sent.
    std::vector<std::string> receiveAll() const {
        std::vector<std::string> datagrams;
        // recv returns one datagram per call, at most the buffer's 1 << 20 = 1048576 bytes of it.
        std::vector<char> buffer(1 << 20);
        for (;;) {
            // MSG_DONTWAIT makes an empty queue fail with EAGAIN or EWOULDBLOCK instead of
            // blocking, and that ends the loop with what was read.
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n >= 0) {
                // A datagram of zero bytes gives n == 0 and is kept as an empty string, not taken
                // as the end.
                datagrams.emplace_back(buffer.data(), static_cast<size_t>(n));
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return datagrams;
            } else if (errno != EINTR) {
                // EINTR falls through and the loop calls recv again; any other error throws.
                fail("recv");
            }
        }
    }

private:
    int fd;
};

bool isNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The header ends at the first "]: "; before it come "<{priority}>", the
// C library's timestamp, a blank, the ident and "[{pid}".
SystemLogRecord parseRecord(const std::string& datagram) {
    // Any datagram that does not fit the header shape is returned whole as text, with priority and
    // pid left at -1.
    const SystemLogRecord unparsed{-1, "", -1, datagram};
    const size_t priorityEnd = datagram.find('>');
    // The datagram must start with "<" and hold a ">" and, after it, a "]: ", or it is returned
    // unparsed.
    const size_t pidEnd = datagram.find("]: ");
    if (datagram.compare(0, 1, "<") != 0 || priorityEnd == std::string::npos ||
        pidEnd == std::string::npos || pidEnd < priorityEnd) {
        return unparsed;
    }
    // The pid starts after the last "[" before the "]: ", so a "[" inside the ident does not cut
    // it short.
    const size_t pidStart = datagram.rfind('[', pidEnd);
    if (pidStart == std::string::npos) {
        return unparsed;
    }
    // The timestamp holds blanks, so the ident starts after the last blank before the "["; with no
    // blank at all, rfind gives npos, npos + 1 wraps to 0, and the check below rejects it because
    // 0 <= priorityEnd.
    const size_t identStart = datagram.rfind(' ', pidStart) + 1;
    const std::string priority = datagram.substr(1, priorityEnd - 1);
    const std::string pid = datagram.substr(pidStart + 1, pidEnd - pidStart - 1);
    // isNumber refuses an empty string, so "<>" or "[]" also leave the datagram unparsed.
    if (identStart <= priorityEnd || !isNumber(priority) || !isNumber(pid)) {
        return unparsed;
    }
    // For "<14>TS app[42]: hi" this gives priority 14, ident "app", pid 42 and text "hi"; the text
    // starts 3 bytes after the "]", past "]: ".
    return SystemLogRecord{std::stoi(priority), datagram.substr(identStart, pidStart - identStart),
                           std::stol(pid), datagram.substr(pidEnd + 3)};
}

}  // namespace

bool operator==(const SystemLogRecord& a, const SystemLogRecord& b) {
    return a.priority == b.priority && a.ident == b.ident && a.pid == b.pid && a.text == b.text;
}

// A long text shows its start and its length, so that a failure stays readable.
std::ostream& operator<<(std::ostream& out, const SystemLogRecord& record) {
    // Only the first 200 bytes of text are printed, followed by the full size when the text is
    // longer.
    const size_t shown = 200;
    out << "{priority " << record.priority << ", ident \"" << record.ident << "\", pid "
        << record.pid << ", text \"" << record.text.substr(0, shown) << "\"";
    if (record.text.size() > shown) {
        out << "... (" << record.text.size() << " bytes)";
    }
    return out << "}";
}

LoggedRun runWithPrivateDevLog(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env,
                               const std::string& workingDir) {
    LoggedRun run;
    // Mounting a tmpfs on /dev in the helper takes root, so without it nothing is started.
    if (::geteuid() != 0) {
        run.skipped = "a private /dev/log needs root, to mount a tmpfs on /dev in a mount "
                      "namespace of the program's own";
        return run;
    }
    const TempDir dir("zelt-devlog");
    const std::string socketPath = dir.path("log");
    const DatagramSocket socket(socketPath);
    // The helper expects its socket path first and then the program and its arguments, which it
    // runs in place of itself.
    std::vector<std::string> helperArgv{ZELT_DEVLOG_NAMESPACE_PATH, socketPath};
    helperArgv.insert(helperArgv.end(), argv.begin(), argv.end());
    run.process = runProcess(ZELT_DEVLOG_NAMESPACE_PATH, helperArgv, env, workingDir);
    // 125 is the helper's status for a refused mount namespace, and the helper's stderr says why.
    if (run.process.exitStatus == namespaceNotPermitted) {
        run.skipped = run.process.err;
        return run;
    }
    // The helper's first line is the process id it hands on to the program.
    const size_t end = run.process.out.find('\n');
    // Without a newline, the helper did not reach the point where it prints the pid, and its
    // stderr is passed on in the exception.
    if (end == std::string::npos) {
        throw std::runtime_error("no process id from the /dev/log helper: " + run.process.err);
    }
    run.pid = std::stol(run.process.out.substr(0, end));
    // Removing the pid line leaves in out only what the program itself printed.
    run.process.out.erase(0, end + 1);
    for (const std::string& datagram : socket.receiveAll()) {
        run.records.push_back(parseRecord(datagram));
    }
    return run;
}
