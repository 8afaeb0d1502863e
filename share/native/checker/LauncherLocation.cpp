/*
 * Finds the launcher file that a bundle argument names. A regular file is taken as it is. For a
 * directory, the regular files of Contents/MacOS are listed in sorted order, and each is paired
 * with a configuration of the same stem in Contents/app, first in exact case and then in any other
 * ASCII case. Only a single candidate is accepted. With no configured file, the only executable
 * file there is used instead, and every other outcome throws NoLauncher with a finding that
 * explains it.
 */
#include "check/LauncherLocation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/FileUtils.h"
#include "base/tstrings.h"

namespace fs = std::filesystem;

namespace {

bool isExecutable(const fs::file_status& status) {
    // Any one of the three execute bits is enough: a file of mode 0744 has only owner_exec and
    // still counts.
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return fs::is_regular_file(status) && (status.permissions() & exec) != fs::perms::none;
}

// The names of the regular files in `dir`, sorted.
std::vector<std::string> regularFiles(const std::string& dir, bool executableOnly) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms of construction and increment end the loop on failure instead of
    // throwing, and the failure is turned into NoLauncher after the loop.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        // An entry whose status cannot be read is passed over rather than failing the whole
        // listing; status() follows symbolic links, so a link to a regular file counts as one.
        const fs::file_status status = it->status(statusError);
        if (!statusError && fs::is_regular_file(status) &&
            (!executableOnly || isExecutable(status))) {
            names.push_back(it->path().filename().string());
        }
    }
    if (error) {
        throw NoLauncher{Finding{FindingCodes::noLauncher, dir + ": " + error.message(), "", 0}};
    }
    // Sorting makes the names that the messages list the same on every run, whatever order the
    // directory yields them in.
    std::sort(names.begin(), names.end());
    return names;
}

std::string listed(const std::vector<std::string>& names) {
    return tstrings::join(names.begin(), names.end(), ", ");
}

}  // namespace

std::string findLauncher(const std::string& bundle) {
    std::error_code error;
    // On an error the status type is not_found or none; neither is a file or a directory, so both
    // reach the throw below.
    const fs::file_status status = fs::status(bundle, error);
    if (fs::is_regular_file(status)) {
        return bundle;
    }
    // A FIFO or a device is no launcher, and reading one for its version
    // might wait for a writer or never end.
    if (!fs::is_directory(status)) {
        throw NoLauncher{
            Finding{FindingCodes::noLauncher, bundle + ": no such bundle or launcher", "", 0}};
    }
    const std::string macOSDir = FileUtils::combinePath(bundle, "Contents/MacOS");
    const std::string appDir = FileUtils::combinePath(bundle, "Contents/app");
    std::vector<std::string> configured;
    std::vector<std::string> configuredInOtherCase;
    for (const std::string& name : regularFiles(macOSDir, false)) {
        const std::string config =
            FileUtils::combinePath(appDir, FileUtils::stripExeSuffix(name) + ".cfg");
        if (FileUtils::isFileExists(config)) {
            configured.push_back(name);
        } else if (findOtherCase(config)) {
            configuredInOtherCase.push_back(name);
        }
    }
    if (configured.size() > 1) {
        throw NoLauncher{Finding{FindingCodes::twoLaunchers,
                                 macOSDir + " holds " + std::to_string(configured.size()) +
                                     " files with a configuration in " + appDir +
                                     ", not one launcher: " + listed(configured),
                                 "", 0}};
    }
    // Its check then names the configuration under another case, or says
    // what the launcher misses.
    if (configured.empty()) {
        // A file with a configuration in another case is preferred over a bare executable, and the
        // executable listing is the last fallback; either way exactly one must remain, so three
        // executable files, such as two helpers beside a launcher, throw.
        configured =
            configuredInOtherCase.empty() ? regularFiles(macOSDir, true) : configuredInOtherCase;
        if (configured.size() != 1) {
            throw NoLauncher{Finding{FindingCodes::noLauncher,
                                     macOSDir + " holds no file with a configuration in " + appDir +
                                         ", and " + std::to_string(configured.size()) +
                                         " executable files" +
                                         (configured.empty() ? "" : ": " + listed(configured)),
                                     "", 0}};
        }
    }
    // configured holds exactly one name here: more than one threw above, and a fallback of any
    // size other than one threw in the branch.
    return FileUtils::combinePath(macOSDir, configured[0]);
}

bool isExecutableFile(const std::string& path) {
    std::error_code error;
    // The error is ignored: a missing path gives a not_found status, which is no regular file, so
    // the answer is false.
    return isExecutable(fs::status(path, error));
}

std::optional<std::string> findOtherCase(const std::string& path) {
    const std::string dir = FileUtils::dirname(path);
    // Only the file name is lowered; the directory is listed as it is written.
    const std::string wanted = tstrings::toLower(FileUtils::basename(path));
    std::error_code error;
    // A directory that cannot be listed ends the loop with no match.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The exact name is skipped, so a file is never its own other-case twin, and the first
        // match in directory order is returned.
        if (name != FileUtils::basename(path) && tstrings::toLower(name) == wanted) {
            return FileUtils::combinePath(dir, name);
        }
    }
    return std::nullopt;
}
