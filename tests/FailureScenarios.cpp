#include "testing/FailureScenarios.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>

#include "launch/ZarnLauncher.h"
#include "launch/app.h"
#include "testing/ScopedCurrentDir.h"

namespace fs = std::filesystem;

// Under AddressSanitizer an allocation that the address space cannot hold
// would end the process; the launch block's must fail as malloc fails,
// with a null pointer. The option is read at start-up, so it is set for
// every test of the program that holds these scenarios.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

std::string runtimeLibrary(const BundleFixture& bundle) {
    return bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
}

// What the loader says about `path`, asked the same way the launcher asks.
std::string dlopenError(const std::string& path) {
    if (void* handle = dlopen(path.c_str(), RTLD_LAZY)) {
        dlclose(handle);
        return "(it loads)";
    }
    return dlerror();
}

std::string dlsymError(const std::string& path, const char* symbol) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    if (handle == nullptr) {
        return dlerror();
    }
    const std::string error = dlsym(handle, symbol) == nullptr ? dlerror() : "(it is there)";
    dlclose(handle);
    return error;
}

Provoked startedAt(const std::string& line, const std::string& launcher,
                   const std::string& workingDir, const std::vector<std::string>& env = {}) {
    Provoked provoked;
    provoked.line = line;
    provoked.launcher = launcher;
    provoked.workingDir = workingDir;
    provoked.env = env;
    return provoked;
}

// Started where the launcher is, from the fixture's scratch directory.
Provoked started(const BundleFixture& bundle, const std::string& line,
                 const std::vector<std::string>& env = {}) {
    return startedAt(line, bundle.launcherPath(), bundle.tempDir(), env);
}

// A directory "links" with "r", a link to the launcher, and "start\x", a
// link to "r" for the system; the launcher takes the backslash for a
// directory separator and follows "start/r" instead.
std::string linkWithABackslash(const BundleFixture& bundle) {
    const std::string links = bundle.tempDir() + "/links";
    fs::create_directories(links);
    fs::create_symlink("../Root.app/Contents/MacOS/app", links + "/r");
    fs::create_symlink("r", links + "/start\\x");
    return links;
}

// A path to the launcher that passes through a directory whose full name
// is longer than the system's path limit and comes back up: "{scratch}/l"
// links to "deep/{half}", which holds "b", a link to a second {half} below
// it, and from there enough ".." lead back to the bundle. The system starts
// the launcher, following each step, but the directories on the way fit no
// path of their own.
std::string launcherPastTheDepthLimit(const BundleFixture& bundle) {
    const std::string name(100, 'd');
    std::string half = name;
    std::size_t names = 1;
    while (half.size() <= PATH_MAX / 2) {
        half += "/" + name;
        ++names;
    }
    const std::string top = bundle.tempDir() + "/deep/" + half;
    fs::create_directories(top);
    {
        // Made from its parent: its full name is too long for the system.
        const ScopedCurrentDir inTop(top);
        fs::create_directories(half);
    }
    fs::create_symlink(half, top + "/b");
    fs::create_symlink("deep/" + half, bundle.tempDir() + "/l");
    std::string back;  // through both halves and "deep"
    for (std::size_t i = 0; i < 2 * names + 1; ++i) {
        back += "../";
    }
    return bundle.tempDir() + "/l/b/" + back +
           fs::path(bundle.launcherPath()).lexically_relative(bundle.tempDir()).string();
}

// This process's address space in bytes, as Linux shows it in /proc; none
// where nothing shows it.
std::optional<std::size_t> addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoul(line.substr(7)) * 1024;
        }
    }
    return std::nullopt;
}

// Lets this process's address space grow by `bytes` at most; false when the
// limit cannot be set or is not in force (qemu-user accepts it and ignores
// it).
bool limitAddressSpaceGrowth(std::size_t bytes) {
    const std::optional<std::size_t> used = addressSpaceBytes();
    if (!used) {
        return false;
    }
    const rlimit limit{*used + bytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    void* const beyond = mmap(nullptr, 2 * bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (beyond == MAP_FAILED) {
        return true;
    }
    munmap(beyond, 2 * bytes);
    return false;
}

// A request of one modest argument, launched where the address space may
// grow by one and a half times that: the request's private copy still
// fits, the launch block after it no longer does.
const std::size_t argumentBytes = std::size_t(64) << 20;

void launchUnderAddressSpaceLimit() {
    Zarn zarn;
    zarn.setLibraryPath("/none/libxelo.dylib").addArgument(std::string(argumentBytes, 'x'));
    limitAddressSpaceGrowth(argumentBytes / 2 * 3);
    zarn.launch();
}

// Why an address-space limit cannot starve the launch block here; empty
// when it can. The limit is tried in a child, where it ends with the child.
std::string whyAddressSpaceLimitsFail() {
    if (!addressSpaceBytes()) {
        return "no /proc/self/status tells the size of the address space";
    }
    if (runForked([] { return limitAddressSpaceGrowth(argumentBytes) ? 0 : 1; }).exitStatus != 0) {
        return "address-space limits are not in force (as under qemu-user)";
    }
    return {};
}

void throwOutOfMemory() {
    throw std::bad_alloc();
}

void throwStandardError() {
    errno = ENOMEM;
    throw std::runtime_error("not one of the launcher's own errors");
}

// Runs `routine` inside the run wrapper in a child process, as main() runs
// the launcher's work.
ProcessResult runInsideRunWrapper(void (*routine)()) {
    return runForked([routine] { return app::launch(std::nothrow, routine, nullptr); });
}

Provoked insideRunWrapper(const std::string& line, void (*routine)()) {
    Provoked provoked;
    provoked.line = line;
    provoked.insideRunWrapper = routine;
    return provoked;
}

}  // namespace

const std::vector<FailureScenario>& failureScenarios() {
    static const std::vector<FailureScenario> scenarios = {
        {"no configuration file", "Error opening \"{path}\" file: {error}", "Root.app", true,
         [](const BundleFixture& b) {
             return started(
                 b, "Error opening \"" + b.configPath() + "\" file: No such file or directory");
         }},
        {"configuration is a directory", "Failed to read \"{path}\" file up to the end: {error}",
         "Root.app", true,
         [](const BundleFixture& b) {
             fs::create_directories(b.configPath());
             return started(
                 b, "Failed to read \"" + b.configPath() + "\" file up to the end: Is a directory");
         }},
        {"configuration is a directory beside a runtime",
         "Failed to read \"{path}\" file up to the end: {error}", "Root.app", true,
         [](const BundleFixture& b) {
             fs::create_directories(b.configPath());
             b.installRuntime();
             return started(b, "Failed to read \"" + b.configPath() +
                                   "\" file up to the end: Is a directory");
         }},
        // Refused before any of it is read: a FIFO would wait for a writer,
        // and /dev/zero is an endless line.
        {"configuration is a FIFO without a writer",
         "Launcher config file \"{path}\" is not a regular file", "Root.app", true,
         [](const BundleFixture& b) {
             b.installRuntime();
             EXPECT_EQ(mkfifo(b.configPath().c_str(), 0644), 0);
             return started(b, "Launcher config file \"" + b.configPath() +
                                   "\" is not a regular file");
         }},
        {"configuration is a link to /dev/zero",
         "Launcher config file \"{path}\" is not a regular file", "Root.app", true,
         [](const BundleFixture& b) {
             b.installRuntime();
             fs::create_symlink("/dev/zero", b.configPath());
             return started(b, "Launcher config file \"" + b.configPath() +
                                   "\" is not a regular file");
         }},
        {"configuration of 64 MiB and one byte",
         "Launcher config file \"{path}\" is larger than 67108864 bytes", "Root.app", true,
         [](const BundleFixture& b) {
             b.installRuntime();
             b.writeFile(b.configPath(), "");
             fs::resize_file(b.configPath(), (std::uintmax_t(64) << 20) + 1);
             return started(b, "Launcher config file \"" + b.configPath() +
                                   "\" is larger than 67108864 bytes");
         }},
        // A launcher two levels below "/" in a usual temporary directory,
        // started from a directory that holds a complete bundle's Contents:
        // that bundle is not the one it reads.
        {"shallow install started beside a bundle's Contents",
         "Error opening \"{path}\" file: {error}", "Root.app", true,
         [](const BundleFixture& b) {
             const std::string launcher = b.tempDir() + "/app";
             fs::copy_file(b.launcherPath(), launcher);
             const std::string workingDir = b.tempDir() + "/work";
             b.writeFile(workingDir + "/Contents/app/app.cfg", "[Application]\n");
             b.installRuntime(BundleFixture::RuntimeLib::Lib, workingDir + "/Contents/runtime");
             // Its third parent, or "/" once the walk reaches the top.
             const fs::path root = fs::path(b.tempDir()).parent_path().parent_path();
             const std::string config =
                 (root == "/" ? std::string() : root.string()) + "/Contents/app/app.cfg";
             return startedAt("Error opening \"" + config + "\" file: No such file or directory",
                              launcher, workingDir);
         }},
        {"header without ']'", "Error parsing [{path}] file at {line}: Missing ']' character",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("\n; comment\n[Application\napp.mainclass=M\n");
             return started(
                 b, "Error parsing [" + b.configPath() + "] file at 3: Missing ']' character");
         }},
        {"bundle path holding a macro name", "Macro expansion of \"{value}\" does not terminate",
         "$ROOTDIR.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\napp.classpath=$ROOTDIR/x.jar\n");
             b.installRuntime();
             return started(b, "Macro expansion of \"$ROOTDIR/x.jar\" does not terminate");
         }},
        {"no runtime library", "Failed to find ZARN in \"{dir}\" directory.", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             return started(b,
                            "Failed to find ZARN in \"" + b.defaultRuntimeDir() + "\" directory.");
         }},
        {"empty runtime directory", "Failed to find ZARN in \"{dir}\" directory.", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\napp.runtime=\n");
             return started(b, "Failed to find ZARN in \"\" directory.");
         }},
        // Through the system the value would end at its NUL and name a
        // directory that holds a runtime.
        {"runtime directory holding a NUL", "Failed to find ZARN in \"{dir}\" directory.",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.installRuntime(BundleFixture::RuntimeLib::Lib, b.root() + "/other");
             b.writeConfig("[Application]\napp.runtime=$ROOTDIR/other" + std::string(1, '\0') +
                           "/rest\n");
             return started(b,
                            "Failed to find ZARN in \"" + b.root() + "/other\\0/rest\" directory.");
         }},
        // Refused before the loader opens it: it would wait for a writer.
        {"runtime library is a FIFO without a writer",
         "ZARN library \"{library}\" is not a regular file", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             fs::create_directories(fs::path(runtimeLibrary(b)).parent_path());
             EXPECT_EQ(mkfifo(runtimeLibrary(b).c_str(), 0644), 0);
             return started(b, "ZARN library \"" + runtimeLibrary(b) + "\" is not a regular file");
         }},
        {"runtime library is a link to a device",
         "ZARN library \"{library}\" is not a regular file", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             fs::create_directories(fs::path(runtimeLibrary(b)).parent_path());
             fs::create_symlink("/dev/zero", runtimeLibrary(b));
             return started(b, "ZARN library \"" + runtimeLibrary(b) + "\" is not a regular file");
         }},
        // A value of a CR LF file ends with its CR, which the line shows.
        {"runtime directory from a CR LF configuration",
         "Failed to find ZARN in \"{dir}\" directory.", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\r\napp.runtime=$ROOTDIR/rt\r\n");
             Provoked provoked =
                 started(b, "Failed to find ZARN in \"" + b.root() + "/rt\\r\" directory.");
             provoked.message = "Failed to find ZARN in \"" + b.root() + "/rt\r\" directory.";
             return provoked;
         }},
        // Neither drives the terminal nor splits the line.
        {"bundle path holding an escape sequence and a newline",
         "Failed to find ZARN in \"{dir}\" directory.", "E\x1B[7m\nR.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             Provoked provoked = started(b, "Failed to find ZARN in \"" + b.tempDir() +
                                                "/E\\x1B[7m\\nR.app/Contents/runtime\" directory.");
             provoked.message =
                 "Failed to find ZARN in \"" + b.defaultRuntimeDir() + "\" directory.";
             return provoked;
         }},
        {"runtime library that is no library", "dlopen({library}) failed. Error: {error}",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.writeFile(runtimeLibrary(b), "not a library\n");
             return started(b, "dlopen(" + runtimeLibrary(b) +
                                   ") failed. Error: " + dlopenError(runtimeLibrary(b)));
         }},
        {"library without the entry point", "dlsym({library}, XELO_Launch) failed. Error: {error}",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.writeFile(runtimeLibrary(b), "");
             fs::copy_file(ZELT_DLL_FIXTURE, runtimeLibrary(b),
                           fs::copy_options::overwrite_existing);
             return started(b, "dlsym(" + runtimeLibrary(b) + ", XELO_Launch) failed. Error: " +
                                   dlsymError(runtimeLibrary(b), "XELO_Launch"));
         }},
        {"runtime that reports failure", "Failed to launch ZARN", "Root.app", false,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.installRuntime();
             return started(b, "Failed to launch ZARN", {"XELO_STANDIN_RESULT=1"});
         }},
        {"relative start from a directory too long to name", "getcwd() failed. Error: {error}",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.installRuntime();
             // The launcher's relative path is made absolute against the
             // current directory, whose name does not fit its buffer.
             const BundleFixture::RelativeStart start = b.relativeStartFromTooLongDirectory();
             return startedAt("getcwd() failed. Error: " + std::string(std::strerror(ERANGE)),
                              start.launcher, start.workingDir);
         }},
        {"link whose next step the launcher cannot find", "lstat({path}) failed. Error: {error}",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.installRuntime();
             const std::string links = linkWithABackslash(b);
             return startedAt(
                 "lstat(" + links + "/start/r) failed. Error: No such file or directory",
                 links + "/start\\x", b.tempDir());
         }},
        {"launcher reached through \"..\" past a directory beyond the path limit",
         "realpath({path}) failed. Error: {error}", "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.installRuntime();
             const std::string launcher = launcherPastTheDepthLimit(b);
             const std::string dir = launcher.substr(0, launcher.rfind('/'));
             return startedAt("realpath(" + dir + ") failed. Error: " + std::strerror(ENAMETOOLONG),
                              launcher, b.tempDir());
         }},
        {"link the launcher reads as a loop", "More than 40 levels of symbolic links from {path}",
         "Root.app", true,
         [](const BundleFixture& b) {
             b.writeConfig("[Application]\n");
             b.installRuntime();
             // The system follows at most 40 links itself, so a longer chain
             // is one it reads differently: "start/r" points to itself.
             const std::string links = linkWithABackslash(b);
             fs::create_directories(links + "/start");
             fs::create_symlink("r", links + "/start/r");
             return startedAt("More than 40 levels of symbolic links from " + links + "/start\\x",
                              links + "/start\\x", b.tempDir());
         }},
        {"launch block beyond the memory left", "Failed to create the ZARN launch data", "Root.app",
         false,
         [](const BundleFixture&) {
             Provoked provoked = insideRunWrapper("Failed to create the ZARN launch data",
                                                  launchUnderAddressSpaceLimit);
             provoked.notHere = whyAddressSpaceLimitsFail();
             return provoked;
         }},
        // Out of memory and errors of the standard library do not come on
        // demand in a run of the launcher.
        {"memory running out", "Unknown error", "Root.app", false,
         [](const BundleFixture&) { return insideRunWrapper("Unknown error", throwOutOfMemory); }},
        {"a standard runtime error", "{system error text}", "Root.app", false,
         [](const BundleFixture&) {
             return insideRunWrapper(std::strerror(ENOMEM), throwStandardError);
         }},
    };
    return scenarios;
}

ProcessResult runProvoked(const BundleFixture& bundle, const Provoked& provoked) {
    if (provoked.insideRunWrapper != nullptr) {
        return runInsideRunWrapper(provoked.insideRunWrapper);
    }
    return runProcess(provoked.launcher, {provoked.launcher}, bundle.environment(provoked.env),
                      provoked.workingDir);
}

void forEachFailure(const std::function<void(const FailureScenario&, const BundleFixture&,
                                             const Provoked&)>& check) {
    for (const FailureScenario& scenario : failureScenarios()) {
        SCOPED_TRACE(scenario.what);
        const BundleFixture bundle(scenario.bundleName);
        const Provoked provoked = scenario.breakBundle(bundle);
        if (provoked.notHere.empty()) {
            check(scenario, bundle, provoked);
        } else {
            std::cout << "not provoked here: " << scenario.what << ": " << provoked.notHere << "\n";
        }
    }
}
