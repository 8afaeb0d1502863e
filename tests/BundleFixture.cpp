/*
 * Builds a throwaway application bundle around a copy of the launcher and runs that copy under a
 * controlled environment. Every path comes from bundleRoot and launcherName. The constructor
 * copies the launcher and creates the app directory, so later config writes and runtime installs
 * land in an existing tree. run() puts launcherPath() first in argv, takes its environment from
 * environment(), and checks any run that exits with status 1 against the error catalogue.
 */
#include "testing/BundleFixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "testing/ErrorCatalogue.h"

namespace fs = std::filesystem;

namespace {

// Creates the missing parent directories and replaces any earlier copy. It then adds the owner's
// read, write and execute bits without clearing others, so the copy can run whatever mode the
// source had.
void copyExecutable(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace

// bundleRoot is built from temp.path(), which works because temp is declared before bundleRoot and
// so is constructed first. The launcher is copied before the app directory is made.
BundleFixture::BundleFixture(const std::string& bundleName, const std::string& launcherName)
    : temp("zelt-bundle"), bundleRoot(temp.path(bundleName)), launcherName(launcherName) {
    copyExecutable(ZELT_LAUNCHER_PATH, launcherPath());
    fs::create_directories(appDir());
}

std::string BundleFixture::launcherPath() const {
    return bundleRoot + "/Contents/MacOS/" + launcherName;
}

std::string BundleFixture::appDir() const {
    return bundleRoot + "/Contents/app";
}

std::string BundleFixture::configPath() const {
    return appDir() + "/" + launcherName + ".cfg";
}

std::string BundleFixture::defaultRuntimeDir() const {
    return bundleRoot + "/Contents/runtime";
}

std::string BundleFixture::recordPath() const {
    return temp.path("record");
}

void BundleFixture::writeConfig(const std::string& text) const {
    writeFile(configPath(), text);
}

void BundleFixture::installRuntime(RuntimeLib where, const std::string& runtimeDir) const {
    // An empty runtimeDir selects the bundle's own Contents/runtime.
    const std::string dir = runtimeDir.empty() ? defaultRuntimeDir() : runtimeDir;
    const char* const lib = where == RuntimeLib::Lib ? "/Contents/Home/lib/libxelo.dylib"
                                                     : "/Contents/Home/lib/xelo/libxelo.dylib";
    copyExecutable(ZELT_STANDIN_PATH, dir + lib);
}

void BundleFixture::writeFile(const std::string& path, const std::string& content) const {
    fs::create_directories(fs::path(path).parent_path());
    // trunc replaces any earlier content, and binary keeps CR and NUL bytes as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Any open or write failure shows up as a failed flush and becomes an exception naming the
    // path.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

BundleFixture::RelativeStart BundleFixture::relativeStartFromTooLongDirectory() const {
    RelativeStart start{tempDir(), ""};
    // Each pass appends a 101-byte component and one "../", so the relative path climbs back
    // exactly to tempDir. For example, a 20-byte tempDir stops after 11 passes at 1131 bytes with
    // eleven "../".
    while (start.workingDir.size() <= 1100) {
        start.workingDir += "/" + std::string(100, 'd');
        start.launcher += "../";
    }
    fs::create_directories(start.workingDir);
    // Appends the launcher's path below tempDir, for example "Root.app/Contents/MacOS/app", after
    // the climbing prefix.
    start.launcher += fs::path(launcherPath()).lexically_relative(tempDir()).string();
    return start;
}

std::vector<BundleFixture::RelativeStart> BundleFixture::startsBesideDecoys() const {
    const std::string macOS = bundleRoot + "/Contents/MacOS";
    fs::create_directories(macOS + "/w2/w3");
    // Through this link, "w2/.." resolves on the file system to Contents/MacOS, while as text it
    // stays in tempDir.
    fs::create_symlink(macOS + "/w2", tempDir() + "/w2");
    // Each of the four working directories gets its own decoy Contents, so a start that resolves
    // its path as text finds a configuration whose main class is Decoy.
    for (const std::string& dir : {macOS, macOS + "/w2", macOS + "/w2/w3", tempDir()}) {
        writeFile(dir + "/Contents/app/" + launcherName + ".cfg",
                  "[Application]\napp.mainclass=Decoy\n");
        installRuntime(RuntimeLib::Lib, dir + "/Contents/runtime");
    }
    // Resolved by the file system, each pair names the real launcher.
    return {
        {macOS, "./" + launcherName},
        {macOS + "/w2", "../" + launcherName},
        {macOS + "/w2/w3", "../../" + launcherName},
        {tempDir(), "w2/../" + launcherName},
    };
}

std::vector<std::string> BundleFixture::environment(const std::vector<std::string>& env) const {
    // The caller's entries come after the inherited ones and the record path.
    std::vector<std::string> result = inheritedEnvironment();
    result.push_back("XELO_STANDIN_RECORD=" + recordPath());
    result.insert(result.end(), env.begin(), env.end());
    return result;
}

ProcessResult BundleFixture::run(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env,
                                 const std::string& workingDir) const {
    // argv[0] is the launcher's own absolute path.
    std::vector<std::string> argv{launcherPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult result = runProcess(launcherPath(), argv, environment(env), workingDir);
    // Status 1 counts as a failure, and its stderr must match a catalogued message.
    if (result.exitStatus == 1) {
        expectCataloguedFailure(result.err);
    }
    return result;
}
