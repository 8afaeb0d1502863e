#include "launch/BundleLayout.h"

#include "base/FileUtils.h"

AppLauncher bundleAppLauncher(const std::string& executablePath) {
    // Never empty: an empty root would make every bundle path relative, to
    // be looked up in the current directory.
    const std::string executableDir = FileUtils::absoluteDirname(executablePath);
    const std::string rootDir =
        FileUtils::absoluteDirname(FileUtils::absoluteDirname(executableDir));

    AppLauncher appLauncher;
    appLauncher.setExecutablePath(executablePath)
        .setRootDir(rootDir)
        .addZarnLibName("Contents/Home/lib/libxelo.dylib")
        .addZarnLibName("Contents/Home/lib/xelo/libxelo.dylib")
        .setAppDir(FileUtils::combinePath(rootDir, "Contents/app"))
        .setLibPathVarName("DYLD_LIBRARY_PATH")
        .setDefaultRuntimeDir(FileUtils::combinePath(rootDir, "Contents/runtime"));
    return appLauncher;
}
