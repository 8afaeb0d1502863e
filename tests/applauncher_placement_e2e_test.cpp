// The real launcher where it is put by hand or by accident: started through
// "." and ".." from beside another bundle, under a folder whose name holds
// the path separator, with a value that holds a NUL, and under a runtime
// that hands its exported functions null pointers. Its
// failures in such places are among the failure scenarios.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testing/BundleFixture.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const char debugOn[] = "ZELT_DEBUG=true";

// Taken as text, "{cwd}/../../app" would make the current directory the
// bundle; the launcher reads and runs its own bundle however it is started.
TEST(LauncherPlacement, StartedThroughDotsBesideADecoyBundle) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\napp.mainclass=Real\n[ArgOptions]\narguments=$ROOTDIR\n");
    bundle.installRuntime();
    for (const BundleFixture::RelativeStart& start : bundle.startsBesideDecoys()) {
        SCOPED_TRACE(start.launcher + " from " + start.workingDir);
        fs::remove(bundle.recordPath());
        const ProcessResult result = runProcess(start.launcher, {start.launcher},
                                                bundle.environment({debugOn}), start.workingDir);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const StandinRecord record = bundle.record();
        ASSERT_EQ(record.calls.size(), 1u);
        const StandinCall& call = record.calls[0];
        // The launcher's own path stays as it was started, made absolute.
        const std::string exe = start.workingDir + "/" + start.launcher;
        EXPECT_EQ(call.args, (Args{exe, "-Dzelt.app-path=" + exe, "Real", bundle.root()}));
        EXPECT_EQ(call.libraryPathVariable, bundle.appDir());
        EXPECT_NE(result.err.find(": Launcher config file path: \"" + bundle.configPath() + "\"\n"),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(": ZARN library: \"" + bundle.defaultRuntimeDir() +
                                  "/Contents/Home/lib/libxelo.dylib\"\n"),
                  std::string::npos)
            << result.err;
    }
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
// file the value does not name. (As the runtime directory, see the failure
// scenarios.)
TEST(LauncherPlacement, ASplashHoldingANulNamesNoFile) {
    const BundleFixture bundle;
    bundle.installRuntime();
    bundle.writeFile(bundle.appDir() + "/splash.png", "");
    bundle.writeConfig("[Application]\napp.splash=$APPDIR/splash.png" + std::string(1, '\0') +
                       "/rest\n");
    const ProcessResult result = bundle.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(bundle.record().calls.at(0).args,
              (Args{bundle.launcherPath(), "-Dzelt.app-path=" + bundle.launcherPath()}));
}

// A runtime that hands the launcher's exported functions null pointers, or
// a table that lacks a function, gets their failure results (the stand-in
// fails the launch otherwise), and the trace says what was null.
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
          "\nzarnLauncherCreateZarnlLauncherData: launcher API without initZarnlLauncherData\n",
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
