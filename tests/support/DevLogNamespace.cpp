// Runs a program with a datagram socket of the caller's as its /dev/log, in
// a mount namespace of its own. /dev there is a fresh tmpfs that holds the
// common device nodes and the link "log" to the socket: nothing is mounted
// on, created in or removed from the real /dev.
//
// Usage: zelt_devlog_namespace SOCKET PROGRAM [ARG...]
//
// Prints its process id, which the program keeps, as the first line of its
// standard output, then becomes PROGRAM with ARG... as its arguments after
// the program name. Exit status 125: this machine gives it no mount namespace
// of its own (why, on standard error); 126: the namespace could not be set up.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int notPermitted = 125;
const int setupFailed = 126;

struct Device {
    const char* name;
    unsigned int major;
    unsigned int minor;
};

const Device devices[] = {
    {"null", 1, 3}, {"zero", 1, 5}, {"full", 1, 7}, {"random", 1, 8}, {"urandom", 1, 9},
};

void check(bool done, int status, const std::string& step) {
    if (!done) {
        std::fprintf(stderr, "private /dev/log: %s failed: %s\n", step.c_str(),
                     std::strerror(errno));
        std::exit(status);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOCKET PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    check(::unshare(CLONE_NEWNS) == 0, notPermitted, "unshare(CLONE_NEWNS)");
    // Private first: a mount of a namespace that shares its mounts with the
    // machine's would show on the real /dev.
    check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, notPermitted,
          "making / private");
    check(::mount("zelt-devlog", "/dev", "tmpfs", MS_NOSUID, "mode=0755") == 0, notPermitted,
          "mounting a tmpfs on /dev");
    for (const Device& device : devices) {
        const std::string path = std::string("/dev/") + device.name;
        check(::mknod(path.c_str(), S_IFCHR | 0666, makedev(device.major, device.minor)) == 0,
              setupFailed, "mknod(" + path + ")");
    }
    check(::symlink("/proc/self/fd", "/dev/fd") == 0, setupFailed, "symlink(/dev/fd)");
    check(::symlink(argv[1], "/dev/log") == 0, setupFailed, "symlink(/dev/log)");

    std::printf("%ld\n", static_cast<long>(::getpid()));
    std::fflush(stdout);
    ::execv(argv[2], argv + 2);
    check(false, setupFailed, std::string("execv(") + argv[2] + ")");
}
