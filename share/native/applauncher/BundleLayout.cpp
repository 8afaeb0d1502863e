#include "launch/BundleLayout.h"

#include "base/FileUtils.h"

namespace {

// The bundle is found by taking parents of the launcher's directory as
// text, which follows the path as given, links to directories included. A
// "." or ".." would be taken for a name: "{cwd}/../../app" would make the
// current directory the bundle. Such a directory is resolved by the file
// system first; textual collapsing of ".." would be wrong after a link.
std::string executableDir(const std::string& executablePath) {
    const std::string dir = FileUtils::absoluteDirname(executablePath);
    return FileUtils::hasDotComponent(dir) ? FileUtils::toCanonicalPath(dir) : dir;
}

}  // namespace

BundleLayout bundleLayout(const std::string& executablePath) {
    // Never empty: an empty root would make every bundle path relative, to
    // be looked up in the current directory.
    const std::string root =
        FileUtils::absoluteDirname(FileUtils::absoluteDirname(executableDir(executablePath)));
    return {root, FileUtils::combinePath(root, "Contents/app"),
            FileUtils::combinePath(root, "Contents/runtime")};
}

AppLauncher bundleAppLauncher(const std::string& executablePath) {
    const BundleLayout layout = bundleLayout(executablePath);
    AppLauncher appLauncher;
    appLauncher.setExecutablePath(executablePath)
        .setRootDir(layout.root)
        .addZarnLibName("Contents/Home/lib/libxelo.dylib")
        .addZarnLibName("Contents/Home/lib/xelo/libxelo.dylib")
        .setAppDir(layout.appDir)
        .setLibPathVarName("DYLD_LIBRARY_PATH")
        .setDefaultRuntimeDir(layout.defaultRuntimeDir);
    return appLauncher;
}
