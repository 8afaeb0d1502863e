// The real launcher where it is put by hand or by accident: close under the
// file system's root, under a folder whose name holds the path separator,
// beside a configuration that is no regular file, with a value that holds a
// NUL, and under a runtime that hands its exported functions null pointers.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "BundleFixture.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const char debugOn[] = "ZELT_DEBUG=true";

void expectFailure(const ProcessResult& result, const std::string& message) {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, message + "\n");
}

// A launcher copied to {tempDir}/app, two levels below "/" in a usual
// temporary directory, started from a directory that holds a complete
// bundle's Contents: that bundle must not be the one it launches.
TEST(LauncherPlacement, ShallowInstallNeverReadsTheCurrentDirectory) {
    const BundleFixture bundle;
    const std::string launcher = bundle.tempDir() + "/app";
    fs::copy_file(bundle.launcherPath(), launcher);
    const std::string workingDir = bundle.tempDir() + "/work";
    bundle.writeFile(workingDir + "/Contents/app/app.cfg", "[Application]\n");
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, workingDir + "/Contents/runtime");
    // Its third parent, or "/" once the walk reaches the top.
    const fs::path root = fs::path(bundle.tempDir()).parent_path().parent_path();
    const std::string config =
        (root == "/" ? std::string() : root.string()) + "/Contents/app/app.cfg";

    const ProcessResult result =
        runProcess(launcher, {launcher}, bundle.environment({}), workingDir);

    expectFailure(result, "Error opening \"" + config + "\" file: No such file or directory");
    EXPECT_TRUE(bundle.record().calls.empty());
}

// The library search path gains the application directory only as one
// absolute entry; a directory that cannot be one leaves it as it is.
TEST(LauncherPlacement, LibrarySearchPathUnderAFolderHoldingTheSeparator) {
    for (const std::string folder : {"My:Apps", "My::Apps", "Apps:"}) {
        SCOPED_TRACE(folder);
        const BundleFixture bundle(folder + "/Notes.app", "Notes");
        bundle.writeConfig("[Application]\napp.mainclass=M\n");
        bundle.installRuntime();
        const struct {
            Args env;
            std::optional<std::string> expected;
        } cases[] = {
            {{}, std::nullopt},
            {{"DYLD_LIBRARY_PATH="}, ""},
            {{"DYLD_LIBRARY_PATH=/x"}, "/x"},
            {{"DYLD_LIBRARY_PATH=/x::/y:"}, "/x::/y:"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.env.empty() ? "unset" : c.env[0]);
            fs::remove(bundle.recordPath());
            const ProcessResult result = bundle.run({}, c.env);
            ASSERT_EQ(result.exitStatus, 0) << result.err;
            ASSERT_EQ(bundle.record().calls.size(), 1u);
            EXPECT_EQ(bundle.record().calls[0].libraryPathVariable, c.expected);
            EXPECT_EQ(bundle.record().calls[0].args.at(2), "M");
        }

        const ProcessResult traced = bundle.run({}, {debugOn});
        EXPECT_NE(traced.err.find("[WARNING] AppLauncher.cpp:"), std::string::npos) << traced.err;
        EXPECT_NE(
            traced.err.find(": DYLD_LIBRARY_PATH left as it is: the application directory \"" +
                            bundle.appDir() + "\" cannot be an entry of it\n"),
            std::string::npos)
            << traced.err;
    }
}

// Through the system, a path holding a NUL would be the text before it: a
// file the value does not name.
TEST(LauncherPlacement, AValueHoldingANulNamesNoFile) {
    const BundleFixture bundle;
    bundle.installRuntime();
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, bundle.root() + "/other");
    bundle.writeFile(bundle.appDir() + "/splash.png", "");
    const std::string nulRest = std::string(1, '\0') + "/rest";

    bundle.writeConfig("[Application]\napp.runtime=$ROOTDIR/other" + nulRest + "\n");
    expectFailure(bundle.run(),
                  "Failed to find ZARN in \"" + bundle.root() + "/other\\0/rest" + "\" directory.");
    EXPECT_TRUE(bundle.record().calls.empty());

    bundle.writeConfig("[Application]\napp.splash=$APPDIR/splash.png" + nulRest + "\n");
    const ProcessResult result = bundle.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(bundle.record().calls.at(0).args,
              (Args{bundle.launcherPath(), "-Dzelt.app-path=" + bundle.launcherPath()}));
}

// Neither waits for a writer nor reads without end: each fails at once.
TEST(LauncherPlacement, ConfigurationThatIsNoRegularFileFailsAtOnce) {
    const struct {
        const char* what;
        void (*make)(const std::string& path);
        const char* says;
    } cases[] = {
        {"FIFO without a writer",
         [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
         "is not a regular file"},
        {"link to /dev/zero",
         [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         "is not a regular file"},
        {"64 MiB and one byte",
         [](const std::string& path) {
             std::ofstream(path).close();
             fs::resize_file(path, (std::uintmax_t(64) << 20) + 1);
         },
         "is larger than 67108864 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        bundle.installRuntime();
        c.make(bundle.configPath());
        expectFailure(bundle.run(),
                      "Launcher config file \"" + bundle.configPath() + "\" " + c.says);
    }
}

// A runtime that hands the launcher's exported functions null pointers gets
// their failure results (the stand-in fails the launch otherwise), and the
// trace says what was null.
TEST(LauncherPlacement, ExportedFunctionsAnswerNullPointers) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();

    const ProcessResult quiet = bundle.run({}, {"XELO_STANDIN_NULLS=1"});
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(bundle.record().calls.size(), 1u);

    const ProcessResult traced = bundle.run({}, {"XELO_STANDIN_NULLS=1", debugOn});
    ASSERT_EQ(traced.exitStatus, 0) << traced.err;
    for (const char* line :
         {"\nzarnLauncherCreateZarnlLauncherData: null launcher API\n",
          "\nzarnLauncherCreateZarnlLauncherData: null launcher handle\n",
          "\nzarnLauncherLog: null format\n", "\nzarnLauncherStartZarn: null launcher data\n",
          "\nzarnLauncherStartZarn: null entry point\n"}) {
        EXPECT_NE(traced.err.find(line), std::string::npos) << line << "\n" << traced.err;
    }
    // The size and the fill of the table, each given a null handle.
    const std::string nullHandle = "Null launcher handle' caught\n";
    const size_t first = traced.err.find(nullHandle);
    EXPECT_NE(first, std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find(nullHandle, first + 1), std::string::npos) << traced.err;
}

}  // namespace
