#ifndef ZELT_CHECK_LAUNCHERLOCATION_H
#define ZELT_CHECK_LAUNCHERLOCATION_H

#include <optional>
#include <string>

#include "check/CheckReport.h"

// Why there is no launcher to check: the finding and its line on standard error.
struct NoLauncher {
    Finding finding;
};

// The launcher that `bundle` names: a regular file stands for itself; a
// bundle directory for the regular file in its Contents/MacOS whose
// configuration exists in Contents/app, so that helper programs beside the
// launcher are passed over. When no file there has one, the only executable
// file there stands for it, and its check says what is missing. Throws
// NoLauncher when there is none, or more than one.
std::string findLauncher(const std::string& bundle);

// True when `path` is a regular file that its owner, its group or anyone
// else may execute.
bool isExecutableFile(const std::string& path);

// The path of a file beside `path` whose name differs from its name in
// ASCII letter case only; empty when there is none.
std::optional<std::string> findOtherCase(const std::string& path);

#endif  // ZELT_CHECK_LAUNCHERLOCATION_H
