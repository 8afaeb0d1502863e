/*
 * Builds a runtime launch request from the fields the setters stored. The no-argument
 * createZarnLauncher() names the configuration after the executable, loads it and expands the
 * three bundle macros. It then passes the result to the overload that takes a CfgFile. That
 * overload puts the command line into the arguments, extends the library search variable, finds
 * the first candidate library and fills a new Zarn. Setters only store values, so each must be
 * called before createZarnLauncher() or launch() to take effect.
 */
#include "launch/AppLauncher.h"

#include <memory>
#include <optional>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"
#include "base/Log.h"
#include "config/CfgFile.h"
#include "launch/ConfigReads.h"
#include "launch/ZarnLauncher.h"
#include "platform/SysInfo.h"

namespace {

// The last "app.runtime" of the Application section, when there is one.
std::optional<std::string> configuredRuntimeDir(const CfgFile& cfgFile) {
    const auto* runtime = ConfigReads::runtimeDir.in(cfgFile);
    if (runtime == nullptr) {
        return std::nullopt;
    }
    return CfgFile::asString(*runtime);
}

// A configured runtime directory wins over the default one. Names are tried in the order
// addZarnLibName added them, and the first existing path decides: one that is not a regular file
// throws instead of falling through to the next name. With no names, or none existing, it throws
// naming the directory.
std::string findZarnLib(const CfgFile& cfgFile, const std::string& defaultRuntimeDir,
                        const std::vector<std::string>& zarnLibNames) {
    std::optional<std::string> runtimeDir = configuredRuntimeDir(cfgFile);
    if (!runtimeDir) {
        runtimeDir = defaultRuntimeDir;
        LOG_TRACE("Property \"" << ConfigReads::runtimeDir.property.name() << "\" not found in \""
                                << ConfigReads::runtimeDir.section.name()
                                << "\" section of launcher config file."
                                << " Using Tovel runtime from \"" << *runtimeDir << "\" directory");
    }
    for (const auto& name : zarnLibNames) {
        const std::string path = FileUtils::combinePath(*runtimeDir, name);
        if (FileUtils::isFileExists(path)) {
            // The loader would open a FIFO and wait for a writer forever.
            if (!FileUtils::isRegularFile(path)) {
                throw makeException(tstrings::any()
                                        << "ZARN library \"" << path << "\" is not a regular file",
                                    ZELT_SOURCE_POS);
            }
            return path;
        }
    }
    throw makeException(tstrings::any()
                            << "Failed to find ZARN in \"" << *runtimeDir << "\" directory.",
                        ZELT_SOURCE_POS);
}

}  // namespace

// The process's arguments come without the program name; both fields can be replaced by their
// setters before use.
AppLauncher::AppLauncher()
    : commandArgs(SysInfo::getCommandArgs(SysInfo::WithoutProgramName)),
      executablePath(SysInfo::getProcessModulePath()) {}

AppLauncher& AppLauncher::setExecutablePath(const std::string& path) {
    executablePath = path;
    return *this;
}

AppLauncher& AppLauncher::setCommandArgs(const std::vector<std::string>& args) {
    commandArgs = args;
    return *this;
}

AppLauncher& AppLauncher::setDefaultRuntimeDir(const std::string& dir) {
    defaultRuntimeDir = dir;
    return *this;
}

AppLauncher& AppLauncher::setAppDir(const std::string& dir) {
    appDir = dir;
    return *this;
}

AppLauncher& AppLauncher::setLibPathVarName(const std::string& name) {
    libPathVarName = name;
    return *this;
}

AppLauncher& AppLauncher::setRootDir(const std::string& dir) {
    rootDir = dir;
    return *this;
}

AppLauncher& AppLauncher::addZarnLibName(const std::string& name) {
    zarnLibNames.push_back(name);
    return *this;
}

// For example, executablePath "/A/Contents/MacOS/Tool" and appDir "/A/Contents/app" give
// "/A/Contents/app/Tool.cfg".
std::string AppLauncher::getCfgFilePath() const {
    return FileUtils::combinePath(
        appDir, FileUtils::stripExeSuffix(FileUtils::basename(executablePath)) + ".cfg");
}

Zarn* AppLauncher::createZarnLauncher() const {
    const std::string cfgFilePath = getCfgFilePath();
    LOG_TRACE("Launcher config file path: \"" << cfgFilePath << "\"");
    return createZarnLauncher(expandCfgFile(CfgFile::load(cfgFilePath)));
}

CfgFile AppLauncher::expandCfgFile(const CfgFile& loadedCfgFile) const {
    const CfgFile::Macros macros = {
        {BundleMacro::appDir, appDir},
        {BundleMacro::binDir, FileUtils::absoluteDirname(executablePath)},
        {BundleMacro::rootDir, rootDir},
    };
    return loadedCfgFile.expandMacros(macros);
}

std::string AppLauncher::getRuntimeDir(const CfgFile& expandedCfgFile) const {
    // This is the same choice findZarnLib makes, without checking that the directory exists.
    return configuredRuntimeDir(expandedCfgFile).value_or(defaultRuntimeDir);
}

Zarn* AppLauncher::createZarnLauncher(CfgFile cfgFile) const {
    if (!commandArgs.empty()) {
        // Set after the expansion: command-line arguments are taken literally.
        cfgFile.setPropertyValue(SectionName::ArgOptions, PropertyName::arguments, commandArgs);
    }

    // The environment is changed before the library is searched, so a later throw still leaves the
    // variable extended.
    addAppDirToLibPath();

    // The unique_ptr frees the request if a later step throws; release hands ownership to the
    // caller only on success.
    std::unique_ptr<Zarn> zarn(new Zarn());
    zarn->setLibraryPath(findZarnLib(cfgFile, defaultRuntimeDir, zarnLibNames));
    // The executable path is added before initFromConfigFile reads the configuration.
    zarn->addArgument(executablePath);
    zarn->initFromConfigFile(cfgFile);
    return zarn.release();
}

void AppLauncher::launch() const {
    // The request is freed when launch returns or throws.
    const std::unique_ptr<Zarn> zarn(createZarnLauncher());
    zarn->launch();
}

void AppLauncher::addAppDirToLibPath() const {
    // The loader would split a ":" into two entries, the second relative,
    // and search a relative entry from the current directory; a NUL would
    // cut the entry short.
    const bool listable = !appDir.empty() && appDir[0] == '/' &&
                          appDir.find(FileUtils::pathSeparator) == std::string::npos &&
                          appDir.find('\0') == std::string::npos;
    if (!listable) {
        LOG_WARNING(libPathVarName << " left as it is: the application directory \"" << appDir
                                   << "\" cannot be an entry of it");
        return;
    }
    // Entries are compared as exact text: with appDir "/A/app", an entry "/A/app/" does not match,
    // so appDir is appended again.
    if (libEnvVariableContainsAppDir()) {
        return;
    }
    // An empty entry would make the loader search the current directory,
    // so an unset or empty variable becomes the application directory alone.
    const std::string current = SysInfo::getEnvVariable(std::nothrow, libPathVarName, "");
    SysInfo::setEnvVariable(libPathVarName,
                            current.empty() ? appDir : current + FileUtils::pathSeparator + appDir);
}

bool AppLauncher::libEnvVariableContainsAppDir() const {
    std::vector<std::string> entries;
    // KeepEmpty keeps empty entries: "/x::/y" yields "/x", "" and "/y", so an empty entry is
    // compared too.
    tstrings::split(entries, SysInfo::getEnvVariable(std::nothrow, libPathVarName, ""),
                    std::string(1, FileUtils::pathSeparator), tstrings::KeepEmpty);
    for (const auto& entry : entries) {
        if (entry == appDir) {
            return true;
        }
    }
    return false;
}
