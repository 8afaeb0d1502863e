#ifndef ZELT_LAUNCH_BUNDLELAYOUT_H
#define ZELT_LAUNCH_BUNDLELAYOUT_H

#include <string>

#include "launch/AppLauncher.h"

// The bundle around a launcher at {root}/Contents/MacOS/{launcher}. Every
// path is absolute: a launcher less than three levels below "/" takes "/"
// as its root.
struct BundleLayout {
    std::string root;
    std::string appDir;             // {root}/Contents/app, holding the configuration
    std::string defaultRuntimeDir;  // {root}/Contents/runtime
};

// The layout of the bundle that holds the launcher at the absolute
// `executablePath`. Throws when that path holds "." or ".." and the file
// system cannot resolve its directory.
BundleLayout bundleLayout(const std::string& executablePath);

// The application launcher of that bundle: the configuration in its
// application directory, the runtime in its default runtime directory
// unless the configuration names one.
AppLauncher bundleAppLauncher(const std::string& executablePath);

#endif  // ZELT_LAUNCH_BUNDLELAYOUT_H
