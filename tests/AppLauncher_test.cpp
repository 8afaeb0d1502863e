/*
 * Tests AppLauncher against a temporary tree. SetUp writes a configuration named after the running
 * test executable into the app directory and copies the library from ZELT_STANDIN_PATH into the
 * runtime directory's lib folder. The launcher from configured() then launches with both
 * directories and a library path variable of its own. The library's calls are read back from the
 * file named by XELO_STANDIN_RECORD, and the log's last event shows the request being released.
 * The last two tests need no files: they check the configuration file's name and how the library
 * path variable is matched.
 */
#include "launch/AppLauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "config/CfgFile.h"
#include "launch/ZarnLauncher.h"
#include "platform/SysInfo.h"
#include "standin/StandinRecord.h"
#include "testing/RaisedError.h"
#include "testing/RecordingAppender.h"
#include "testing/ScopedDefaultAppender.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

namespace {

// An application directory holding the configuration named after this test
// program, and a runtime directory holding the stand-in.
class AppLauncherTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string name = std::filesystem::path(SysInfo::getProcessModulePath()).filename();
        std::filesystem::create_directories(appDir());
        std::ofstream(appDir() + "/" + name + ".cfg") << "[Application]\napp.mainclass=Main\n";
        const std::string lib = runtimeDir() + "/lib/libxelo.dylib";
        std::filesystem::create_directories(runtimeDir() + "/lib");
        // The file goes to lib/libxelo.dylib, the second library name configured below. No file
        // exists for the first name, lib/missing.dylib, so a launch that works shows that the
        // missing name was passed over.
        std::filesystem::copy_file(ZELT_STANDIN_PATH, lib);
    }

    std::string appDir() const { return temp.path("app"); }
    std::string runtimeDir() const { return temp.path("runtime"); }

    // Builds a fresh launcher on each call, so a test can change one setting on its copy (as the
    // NUL-directory test does with setAppDir) and leave the others alone. The setters chain.
    AppLauncher configured() const {
        AppLauncher launcher;
        launcher.setRootDir(temp.path())
            .setAppDir(appDir())
            .setDefaultRuntimeDir(runtimeDir())
            .setLibPathVarName("ZELT_TEST_LIBRARY_PATH")
            .addZarnLibName("lib/missing.dylib")
            .addZarnLibName("lib/libxelo.dylib");
        return launcher;
    }

    // Members are built in declaration order. So temp exists before record asks it for a path, and
    // log exists before logTo takes it.
    TempDir temp{"zelt-applauncher"};
    RecordingAppender log;
    const ScopedDefaultAppender logTo{log};
    const ScopedEnv record{"XELO_STANDIN_RECORD", temp.path("record").c_str()};
    const ScopedEnv libraryPath{"ZELT_TEST_LIBRARY_PATH", nullptr};
};

TEST_F(AppLauncherTest, LaunchStartsTheRuntimeAndReleasesTheRequest) {
    const ScopedEnv result("XELO_STANDIN_RESULT", nullptr);
    configured().launch();

    const StandinRecord record = readStandinRecord(temp.path("record"));
    ASSERT_EQ(record.calls.size(), 1u);
    const std::string exe = SysInfo::getProcessModulePath();
    EXPECT_EQ(record.calls[0].args,
              (std::vector<std::string>{exe, "-Dzelt.app-path=" + exe, "Main"}));
    // The variable started unset in the fixture, so after launch it holds exactly the application
    // directory, with nothing added.
    EXPECT_EQ(SysInfo::getEnvVariable(std::nothrow, "ZELT_TEST_LIBRARY_PATH", "unset"), appDir());
    ASSERT_FALSE(log.events.empty());
    // Only the last event is checked. Nothing may be logged after the release.
    EXPECT_NE(log.events.back().message.find(")::~Zarn()"), std::string::npos);
}

TEST_F(AppLauncherTest, LaunchReleasesTheRequestWhenTheRuntimeFails) {
    const ScopedEnv result("XELO_STANDIN_RESULT", "1");
    // A result of 1 makes the launch raise exactly this text. The library was still called once
    // and the release is still the last event, so the failing path frees the request too.
    EXPECT_EQ(raisedError([this] { configured().launch(); }).raw, "Failed to launch ZARN");
    EXPECT_EQ(readStandinRecord(temp.path("record")).calls.size(), 1u);
    ASSERT_FALSE(log.events.empty());
    EXPECT_NE(log.events.back().message.find(")::~Zarn()"), std::string::npos);
}

// The loader would split the directory at a ":", search a relative entry
// from the current directory, and see a NUL as the end of the entry.
TEST_F(AppLauncherTest, LibraryPathStaysAsItIsForADirectoryThatCannotBeAnEntry) {
    // The NUL string needs its length, 4, given explicitly: built from the literal alone, it would
    // stop at the NUL and become "/a".
    for (const std::string& dir :
         std::vector<std::string>{"/a:b/app", "app", "", std::string("/a\0b", 4)}) {
        for (const char* value : {static_cast<const char*>(nullptr), "", "/x::/y"}) {
            SCOPED_TRACE(dir + " with " + (value ? value : "unset"));
            const ScopedEnv before("ZELT_TEST_LIBRARY_PATH", value);
            log.events.clear();
            AppLauncher launcher = configured();
            launcher.setAppDir(dir);
            // Creating the Zarn launcher is enough to make the library path decision. The caller
            // owns the result, which is deleted at once.
            delete launcher.createZarnLauncher(CfgFile());
            const char* after = std::getenv("ZELT_TEST_LIBRARY_PATH");
            // Unset must stay unset rather than turn empty, so presence and content are compared
            // separately.
            EXPECT_EQ(after == nullptr, value == nullptr);
            EXPECT_EQ(std::string(after ? after : ""), std::string(value ? value : ""));
            ASSERT_EQ(log.withLevel("WARNING").size(), 1u);
            EXPECT_EQ(log.withLevel("WARNING")[0].message,
                      "ZELT_TEST_LIBRARY_PATH left as it is: the application directory \"" + dir +
                          "\" cannot be an entry of it");
        }
    }
}

// The configuration is named after the executable as it is, suffix and
// all: only a platform whose executables carry a suffix drops it.
TEST(AppLauncher, ConfigurationFileIsNamedAfterTheWholeExecutableName) {
    const struct {
        const char* executable;
        const char* expected;
    } cases[] = {
        {"/b/Contents/MacOS/app", "/b/Contents/app/app.cfg"},
        {"/b/Contents/MacOS/app.exe", "/b/Contents/app/app.exe.cfg"},
        {"/b/Contents/MacOS/My App.v2", "/b/Contents/app/My App.v2.cfg"},
        {"app", "/b/Contents/app/app.cfg"},
    };
    // Only the file name counts; the app directory replaces the rest. So a bare "app" gives the
    // same result as a full path, and "My App.v2" keeps its dot and space as "My App.v2.cfg".
    for (const auto& c : cases) {
        AppLauncher launcher;
        launcher.setExecutablePath(c.executable).setAppDir("/b/Contents/app");
        EXPECT_EQ(launcher.getCfgFilePath(), c.expected) << c.executable;
    }
}

TEST(AppLauncher, LibraryPathListsTheApplicationDirectoryOnlyAsAWholeEntry) {
    const std::string dir = "/b/Contents/app";
    AppLauncher launcher;
    launcher.setAppDir(dir).setLibPathVarName("ZELT_TEST_LIBRARY_PATH");
    // A match needs a whole colon-separated entry equal to the directory. A trailing slash or one
    // missing character fails, an empty entry next to it ("/x::dir") still lets it match, and ";"
    // is no separator, so "/x;dir" is one entry.
    const struct {
        std::optional<std::string> value;  // none: unset
        bool contains;
    } cases[] = {
        {std::nullopt, false}, {"", false},
        {"/x", false},         {dir, true},
        {"/x::" + dir, true},  {dir + ":/y", true},
        {dir + "/", false},    {dir.substr(0, dir.size() - 1), false},
        {"/x;" + dir, false},
    };
    for (const auto& c : cases) {
        // The same launcher is reused for every case, so it must read the variable on each call.
        const ScopedEnv value("ZELT_TEST_LIBRARY_PATH", c.value ? c.value->c_str() : nullptr);
        EXPECT_EQ(launcher.libEnvVariableContainsAppDir(), c.contains) << c.value.value_or("unset");
    }
}

}  // namespace
