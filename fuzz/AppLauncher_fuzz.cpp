// The launch pipeline in one process, without starting a runtime: a
// configuration, command-line arguments, a library search path and the
// bundle's place go through the application launcher's request building
// into the launch block, which is decoded again and compared with the
// request byte for byte. The library search path is held against a model
// of its rule, for a first and a nested launch. The input is three header
// lines, then the configuration:
//   1. DYLD_LIBRARY_PATH: each of the first four bytes picks an entry;
//      an empty line leaves it unset;
//   2. the command-line arguments, separated by TAB; an empty line: none;
//   3. the launcher's directory, "/" put in front when it lacks one and
//      TAB standing for a newline, at most 256 bytes (its "." and ".."
//      resolved by the file system); an empty line: the temporary bundle,
//      which holds a runtime library.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "base/VisibleText.h"
#include "config/CfgFile.h"
#include "fuzz/FuzzInput.h"
#include "launch/AppLauncher.h"
#include "launch/BundleLayout.h"
#include "launch/ZarnLauncher.h"
#include "runtime/XeloLaunch.h"

namespace {

const char libPathVar[] = "DYLD_LIBRARY_PATH";

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// One temporary bundle for the whole run, with a runtime library file in
// the default runtime so that the request finds it.
struct Bundle {
    std::string dir;
    std::string root;
    std::unique_ptr<AppLauncher> launcher;
};

Bundle bundle;

void removeBundle() {
    std::filesystem::remove_all(bundle.dir);
}

std::optional<std::string> libPathValue() {
    const char* value = std::getenv(libPathVar);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool holds(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// The library search path rule: the application directory is appended as
// one more entry unless an entry names it already, and alone instead of
// after an empty value; a directory that cannot be one absolute entry
// leaves the variable as it was, unset included.
void checkLibPath(const std::optional<std::string>& before, const std::string& appDir) {
    const std::optional<std::string> after = libPathValue();
    const std::vector<std::string> entries =
        before ? splitAt(*before, ':') : std::vector<std::string>();
    const bool listable = !appDir.empty() && appDir[0] == '/' &&
                          appDir.find_first_of(std::string(":\0", 2)) == std::string::npos;
    if (!listable || (before && holds(entries, appDir))) {
        check(after == before);
        return;
    }
    check(after.has_value());
    const std::vector<std::string> entriesAfter = splitAt(*after, ':');
    const bool wasEmpty = !before || before->empty();
    // The entries before, then the directory as one absolute entry.
    check(entriesAfter.back() == appDir && entriesAfter.back()[0] == '/');
    check(entriesAfter.size() == (wasEmpty ? 1 : entries.size() + 1));
    check(wasEmpty || std::equal(entries.begin(), entries.end(), entriesAfter.begin()));
}

// What a user sees of a failure is one line that acts on no terminal,
// whatever bytes the configuration and the bundle's path put into it.
void checkShownAsOneLine(const std::string& message) {
    const std::string shown = withVisibleControls(message);
    check(std::none_of(shown.begin(), shown.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    }));
}

// The C library keeps every value the variable ever had, so free-form
// values would grow the process by each run: entries come from a few,
// among them the application directory and near misses of it.
std::string libPathFrom(const std::string& line, const std::string& root,
                        const std::string& appDir) {
    const std::string entries[] = {"",
                                   "/opt/lib",
                                   "a b",
                                   root,
                                   appDir,
                                   appDir + "/",
                                   appDir.substr(0, appDir.size() - 1),
                                   appDir + "x"};
    std::string value;
    for (std::size_t i = 0; i < std::min<std::size_t>(line.size(), 4); ++i) {
        value += (i == 0 ? "" : ":") + entries[static_cast<unsigned char>(line[i]) % 8];
    }
    return value;
}

// The launcher in the directory that the header line names.
std::string launcherPath(std::string dir) {
    if (dir.empty()) {
        return bundle.root + "/Contents/MacOS/Fuzz";
    }
    std::replace(dir.begin(), dir.end(), '\t', '\n');
    return (dir[0] == '/' ? "" : "/") + dir + "/Fuzz";
}

const char* pointerAt(const char* block, std::size_t offset) {
    const char* pointer;
    std::memcpy(&pointer, block + offset, sizeof pointer);
    return pointer;
}

// Checks that `text` and its NUL lie at `offset`, and returns the offset after them.
std::size_t checkText(const char* block, std::size_t offset, const std::string& text) {
    check(std::memcmp(block + offset, text.data(), text.size()) == 0);
    check(block[offset + text.size()] == '\0');
    return offset + text.size() + 1;
}

// The block holds the header, the path, the pointer array with its null
// terminator and the argument texts, each right after the one before.
void checkBlock(const ZarnlLauncherData* data, const Zarn& request) {
    const char* block = reinterpret_cast<const char*>(data);
    const std::vector<std::string>& arguments = request.getArguments();
    std::size_t offset = sizeof(ZarnlLauncherData);
    check(pointerAt(block, offsetof(ZarnlLauncherData, libraryPath)) == block + offset);
    offset = checkText(block, offset, request.getLibraryPath());
    check(data->argc >= 0 && static_cast<std::size_t>(data->argc) == arguments.size());
    const std::size_t array = offset;
    check(pointerAt(block, offsetof(ZarnlLauncherData, argv)) == block + array);
    offset += (arguments.size() + 1) * sizeof(char*);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        check(pointerAt(block, array + i * sizeof(char*)) == block + offset);
        offset = checkText(block, offset, arguments[i]);
    }
    check(pointerAt(block, array + arguments.size() * sizeof(char*)) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/AppLauncher_fuzz.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    bundle.dir = pattern;
    bundle.root = bundle.dir + "/Fuzz.app";
    const std::string lib = bundle.root + "/Contents/runtime/Contents/Home/lib";
    std::filesystem::create_directories(lib);
    std::ofstream(lib + "/libxelo.dylib") << "not loaded";
    std::atexit(removeBundle);
    static NopLogAppender quiet;
    Logger::defaultLogger().setAppender(quiet);
    bundle.launcher.reset(new AppLauncher(bundleAppLauncher(launcherPath(""))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string libPathLine = headerLine(rest);
    const std::string argsLine = headerLine(rest);
    const std::vector<std::string> args =
        argsLine.empty() ? std::vector<std::string>() : splitAt(argsLine, '\t');
    const std::string dirLine = headerLine(rest, 256);

    const std::string exe = launcherPath(dirLine);
    std::optional<AppLauncher> placed;
    try {
        placed.emplace(dirLine.empty() ? *bundle.launcher : bundleAppLauncher(exe));
    } catch (const ZeltError<std::runtime_error>& e) {
        // A "." or ".." the file system cannot resolve is reported; any
        // other failure of finding the bundle is a fault.
        check(std::string(e.rawMessage()).rfind("realpath(", 0) == 0);
        return 0;
    }
    AppLauncher& launcher = *placed;
    launcher.setCommandArgs(args);
    const std::string& appDir = launcher.getAppDir();
    // Whatever the launcher's place, its bundle's paths are absolute.
    check(!appDir.empty() && appDir[0] == '/');
    const std::string libPath =
        libPathFrom(libPathLine, FileUtils::dirname(FileUtils::dirname(appDir)), appDir);
    if (libPathLine.empty()) {
        ::unsetenv(libPathVar);
    } else {
        ::setenv(libPathVar, libPath.c_str(), 1);
    }
    const std::optional<std::string> before = libPathValue();

    std::istringstream input(rest);
    CfgFile cfg;
    try {
        cfg = launcher.expandCfgFile(CfgFile::load(input, "fuzz.cfg"));
    } catch (const ZeltError<std::runtime_error>& e) {
        checkShownAsOneLine(e.rawMessage());
        return 0;  // a malformed file or a runaway expansion: reported, not a fault
    }
    std::unique_ptr<Zarn> request;
    try {
        request.reset(launcher.createZarnLauncher(cfg));
    } catch (const ZeltError<std::runtime_error>& e) {
        // no runtime: reported, after the library search path was extended
        checkShownAsOneLine(e.rawMessage());
    }
    checkLibPath(before, appDir);
    // A launch nested in this one finds the variable extended and keeps it.
    const std::optional<std::string> first = libPathValue();
    try {
        delete launcher.createZarnLauncher(cfg);
    } catch (const ZeltError<std::runtime_error>&) {
    }
    check(libPathValue() == first);
    if (!request) {
        return 0;
    }

    const std::vector<std::string>& arguments = request->getArguments();
    check(!arguments.empty() && arguments[0] == exe);
    check(arguments.size() >= args.size() + 1 &&
          std::equal(args.begin(), args.end(), arguments.end() - args.size()));

    ZarnlLauncherData* block =
        zarnLauncherCreateZarnlLauncherData(zarnLauncherGetAPI(), request->exportLauncher());
    check(block != nullptr);
    checkBlock(block, *request);
    std::free(block);
    return 0;
}
