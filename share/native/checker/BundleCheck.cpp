#include "check/BundleCheck.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/FileUtils.h"
#include "base/Log.h"
#include "check/ArchitectureCheck.h"
#include "check/BinaryArchitectures.h"
#include "check/CfgWarnings.h"
#include "check/CheckedLauncherPath.h"
#include "check/LauncherLocation.h"
#include "check/LauncherVersion.h"
#include "config/CfgFile.h"
#include "launch/AppLauncher.h"
#include "launch/BundleLayout.h"
#include "launch/ZarnLauncher.h"
#include "launch/app.h"
#include "platform/Dll.h"
#include "platform/SysInfo.h"

namespace {

struct Check {
    bool load;
    CheckReport report;
    std::optional<CfgWarnings> warnings;
};

// The run wrapper takes a plain function: this is the check it works on.
Check* currentCheck = nullptr;

// Keeps the one line that the launcher would print for its failure.
class LastErrorCapture : public LogAppender {
public:
    void append(const LogEvent&) override { message = app::lastErrorMsg(); }

    std::string message;
};

// A ":" separates the entries of the runtime's class and module paths and of
// the library search path variable, so the bundle directory cannot be an entry.
std::optional<Finding> pathListWarning(const std::string& appDir,
                                       const std::string& libPathVarName) {
    if (appDir.find(FileUtils::pathSeparator) == std::string::npos) {
        return std::nullopt;
    }
    return Finding{
        FindingCodes::colonInPath,
        "the bundle's path holds a \":\", which separates the entries of path lists: the "
        "runtime's class and module paths split there, and " +
            libPathVarName + " cannot list \"" + appDir + "\"",
        "", 0};
}

// The Finder starts only a launcher that it may execute.
std::optional<Finding> notExecutableError(const std::string& launcherPath) {
    if (isExecutableFile(launcherPath)) {
        return std::nullopt;
    }
    return Finding{FindingCodes::notExecutable,
                   "the launcher has no execute permission: the application cannot be started",
                   launcherPath, 0};
}

// A configuration that is missing but present under another case: a Mac's
// default volume, which ignores case, would find it, a case-sensitive one
// does not.
std::optional<Finding> configCaseError(const std::string& config) {
    if (FileUtils::isFileExists(config)) {
        return std::nullopt;
    }
    const std::optional<std::string> other = findOtherCase(config);
    if (!other) {
        return std::nullopt;
    }
    return Finding{FindingCodes::configCase,
                   "the configuration is missing, but \"" + FileUtils::basename(*other) +
                       "\" differs from its name only in case, which a case-sensitive volume "
                       "does not ignore",
                   config, 0};
}

// The runtime reads each argument of the launch block as a zero-terminated text.
std::vector<std::string> argumentsAsReceived(const std::vector<std::string>& arguments) {
    std::vector<std::string> received;
    received.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        received.emplace_back(argument.c_str());
    }
    return received;
}

CfgFile loadCfgFile(const std::string& path, CfgWarnings& warnings) {
    return CfgFile::load(path, [&](const CfgFile::Line& line) { warnings.observe(line); });
}

// The launcher's initialisation and launch, less the start of the runtime.
void runLauncherSteps() {
    Check& check = *currentCheck;
    CheckReport& report = check.report;
    const AppLauncher launcher = bundleAppLauncher(SysInfo::getProcessModulePath());
    report.config = launcher.getCfgFilePath();
    if (auto warning =
            pathListWarning(FileUtils::dirname(*report.config), launcher.getLibPathVarName())) {
        report.findings.push_back(std::move(*warning));
    }
    check.warnings.emplace(*report.config);
    const CfgFile loaded = loadCfgFile(*report.config, *check.warnings);
    // Checked before the request is built, so that these warnings come even
    // when that fails.
    const CfgFile expanded = launcher.expandCfgFile(loaded);
    check.warnings->checkExpanded(expanded);
    report.runtimeDir = launcher.getRuntimeDir(expanded);

    const std::unique_ptr<Zarn> zarn(launcher.createZarnLauncher(expanded));
    report.library = zarn->getLibraryPath();
    report.argv = argumentsAsReceived(zarn->getArguments());
    // Unset when the launcher leaves it unset, as the runtime would find it.
    if (SysInfo::isEnvVariableSet(launcher.getLibPathVarName())) {
        report.libraryPathVariable =
            SysInfo::getEnvVariable(std::nothrow, launcher.getLibPathVarName(), "");
    }
    if (!check.load) {
        report.load = CheckReport::Load::Skipped;
        return;
    }
    const DllFunction<void*> entryPoint{Dll{tstrings::any(zarn->getLibraryPath())},
                                        tstrings::any("XELO_Launch")};
    report.load = CheckReport::Load::Loaded;
}

// The launcher's and its library's architectures, read from their headers
// also under --no-load, and why the launcher could not load the library,
// unless the launcher fails anyway and says why itself.
void checkArchitectures(const std::string& launcherPath, bool launcherFails,
                        CheckReport& report) {
    report.launcherArchitectures = readBinaryArchitectures(launcherPath);
    if (!report.library) {
        return;
    }
    report.libraryArchitectures = readBinaryArchitectures(*report.library);
    if (launcherFails) {
        return;
    }
    const std::vector<Finding> errors = architectureErrors(
        launcherPath, *report.launcherArchitectures, *report.library, *report.libraryArchitectures);
    report.findings.insert(report.findings.end(), errors.begin(), errors.end());
}

}  // namespace

CheckReport checkLauncher(const std::string& launcherPath, const std::vector<std::string>& args,
                          bool load) {
    setCheckedLauncherPath(launcherPath);
    // The process arguments as the launcher would receive them, so that its
    // own command-line handling picks the application's arguments.
    std::vector<std::string> processArgs{launcherPath};
    processArgs.insert(processArgs.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : processArgs) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    SysInfo::argc = static_cast<int>(processArgs.size());
    SysInfo::argv = argv.data();
    // The launcher's trace would mix into the report; only its failure line counts.
    SysInfo::setEnvVariable("ZELT_DEBUG", "");

    Check check{load, CheckReport(), std::nullopt};
    check.report.launcherVersion = readLauncherVersion(launcherPath);
    currentCheck = &check;
    LastErrorCapture lastError;
    const bool failed = app::launch(std::nothrow, runLauncherSteps, &lastError) != 0;
    currentCheck = nullptr;
    checkArchitectures(launcherPath, failed, check.report);
    SysInfo::argc = 0;
    SysInfo::argv = nullptr;
    std::vector<Finding>& findings = check.report.findings;
    if (const std::optional<Finding> warning =
            launcherVersionWarning(launcherPath, check.report.launcherVersion)) {
        findings.insert(findings.begin(), *warning);
    }
    if (const std::optional<Finding> error = notExecutableError(launcherPath)) {
        findings.push_back(*error);
    }
    if (check.warnings) {
        const std::vector<Finding> cfgFindings = check.warnings->findings();
        findings.insert(findings.end(), cfgFindings.begin(), cfgFindings.end());
    }
    if (check.report.config) {
        if (const std::optional<Finding> error = configCaseError(*check.report.config)) {
            findings.push_back(*error);
        }
    }
    if (failed) {
        findings.push_back(Finding{FindingCodes::launcherFails, lastError.message, "", 0});
    }
    return check.report;
}
