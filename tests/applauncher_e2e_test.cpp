#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "testing/BundleFixture.h"
#include "testing/FailureScenarios.h"

namespace {

using Args = std::vector<std::string>;

// Traced runs add this entry; only the exact word "true" turns the trace on, as
// OnlyTheExactWordTurnsTheTraceOn shows.
const char debugOn[] = "ZELT_DEBUG=true";

class LauncherTest : public testing::Test {
protected:
    // The arguments of the only runtime call of a successful launch; the
    // record is cleared for the next run.
    Args launchedArgs(const ProcessResult& result) const {
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        const StandinRecord record = bundle.record();
        // Removing the record lets a test call this helper again after a second run: otherwise the
        // old call would still be there and the count check of 1 would fail.
        std::filesystem::remove(bundle.recordPath());
        EXPECT_EQ(record.calls.size(), 1u);
        // An empty list on no call turns a failed launch into an argument mismatch instead of an
        // out-of-range read.
        return record.calls.empty() ? Args() : record.calls[0].args;
    }

    // The one line and the status a user sees when the launch fails.
    void expectFailure(const ProcessResult& result, const std::string& message) const {
        EXPECT_EQ(result.exitStatus, 1);
        // The message and its newline are the whole of stderr: without the trace, a failure prints
        // nothing else.
        EXPECT_EQ(result.err, message + "\n");
        EXPECT_EQ(result.out, "");
    }

    std::string exe() const { return bundle.launcherPath(); }
    std::string appDir() const { return bundle.appDir(); }
    std::string root() const { return bundle.root(); }
    // The launcher adds this property with its own path to every launch, after the runtime options
    // and before the main module and class.
    std::string appPath() const { return "-Dzelt.app-path=" + exe(); }

    BundleFixture bundle;
};

TEST_F(LauncherTest, EmptyApplicationSectionStillNamesTheLauncher) {
    // Even with no properties, the runtime receives the launcher path as its first argument,
    // followed by the app-path property.
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();

    const ProcessResult result = bundle.run();

    EXPECT_EQ(launchedArgs(result), (Args{exe(), appPath()}));
    EXPECT_EQ(result.err, "");
}

TEST_F(LauncherTest, EveryPropertyInItsPlace) {
    bundle.writeConfig(
        "; every property the launcher reads, and some it does not\n"
        "[Application]\n"
        "app.version=1.0\n"
        "app.mainclass=main.Class\n"
        "app.modulepath=$APPDIR/mods1\n"
        "app.modulepath=$APPDIR/mods2\n"
        "app.classpath=$APPDIR/a.jar\n"
        "app.classpath=$ROOTDIR/b.jar\n"
        "app.splash=$APPDIR/splash.png\n"
        "app.mainmodule=mod/main.Mod\n"
        "app.maintvar=$APPDIR/app.tvar\n"
        "app.memory=auto\n"
        "app.runtime=$ROOTDIR/Contents/runtime\n"
        "[ArgOptions]\n"
        "arguments=first\n"
        "arguments=$APPDIR/second\n"
        "[TovelOptions]\n"
        "tovel-options=-Xa\n"
        "tovel-options=-Dbin=$BINDIR\n"
        "[AppVornTovelOptions]\n"
        "tovel-options=-Xignored\n");
    // The splash option is only passed when its file exists; see
    // MissingSplashIsDroppedWithAWarning.
    bundle.writeFile(appDir() + "/splash.png", "");
    bundle.installRuntime();

    const ProcessResult result = bundle.run();

    // $BINDIR expands to the directory that holds the launcher inside the bundle.
    const std::string binDir = root() + "/Contents/MacOS";
    // Each module path becomes its own "--module-path" pair, while the class paths are joined with
    // ':' in file order. The runtime options come next, then app-path, "-m", the main class and
    // "-tvar". The configured arguments come last. app.version, app.memory and the
    // AppVornTovelOptions section add nothing.
    const Args expected{exe(),
                        "--module-path",
                        appDir() + "/mods1",
                        "--module-path",
                        appDir() + "/mods2",
                        "-classpath",
                        appDir() + "/a.jar:" + root() + "/b.jar",
                        "-splash:" + appDir() + "/splash.png",
                        "-Xa",
                        "-Dbin=" + binDir,
                        appPath(),
                        "-m",
                        "mod/main.Mod",
                        "main.Class",
                        "-tvar",
                        appDir() + "/app.tvar",
                        "first",
                        appDir() + "/second"};
    EXPECT_EQ(launchedArgs(result), expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

TEST_F(LauncherTest, FixedEntryPointValues) {
    bundle.writeConfig("[Application]\napp.mainclass=Main\n");
    bundle.installRuntime();
    // The record is read directly here, rather than through launchedArgs, to check every recorded
    // parameter of the call and not just the arguments.
    ASSERT_EQ(bundle.run().exitStatus, 0);
    const StandinRecord record = bundle.record();
    ASSERT_EQ(record.calls.size(), 1u);
    const StandinCall& call = record.calls[0];
    EXPECT_EQ(call.args, (Args{exe(), appPath(), "Main"}));
    EXPECT_TRUE(call.argvTerminated);
    EXPECT_EQ(call.int3, 0);
    EXPECT_TRUE(call.pointer4IsNull);
    EXPECT_EQ(call.int5, 0);
    EXPECT_TRUE(call.pointer6IsNull);
    EXPECT_EQ(call.text7, std::string());
    EXPECT_TRUE(call.sameText7And8);
    EXPECT_EQ(call.text9, std::string("tovel"));
    EXPECT_TRUE(call.sameText9And10);
    EXPECT_EQ(call.byte11, 0u);
    EXPECT_EQ(call.byte12, 0u);
    EXPECT_EQ(call.byte13, 0u);
    EXPECT_EQ(call.int14, 0);
}

TEST_F(LauncherTest, MissingSplashIsDroppedWithAWarning) {
    bundle.writeConfig("[Application]\napp.splash=$APPDIR/none.png\napp.mainclass=M\n");
    bundle.installRuntime();

    // Without the trace, the missing splash is simply left out. The traced second run shows the
    // warning with the expanded path; its record goes unread.
    EXPECT_EQ(launchedArgs(bundle.run()), (Args{exe(), appPath(), "M"}));
    const ProcessResult traced = bundle.run({}, {debugOn});
    const std::regex warning(
        "\\[WARNING\\] ZarnLauncher\\.cpp:[0-9]+: Splash property ignored\\. "
        "File \"" +
        appDir() + "/none\\.png\" not found");
    EXPECT_TRUE(std::regex_search(traced.err, warning)) << traced.err;
}

TEST_F(LauncherTest, CommandLineReplacesTheConfiguredArgumentsLiterally) {
    bundle.writeConfig("[ArgOptions]\narguments=a\narguments=b\narguments=c\n");
    bundle.installRuntime();

    // The three configured arguments are all dropped, and "$APPDIR" given on the command line is
    // passed on without expansion.
    EXPECT_EQ(launchedArgs(bundle.run({"word", "$APPDIR"})),
              (Args{exe(), appPath(), "word", "$APPDIR"}));
}

TEST_F(LauncherTest, ProcessSerialNumberArgumentsAreDropped) {
    bundle.writeConfig("[ArgOptions]\narguments=from-file\n");
    bundle.installRuntime();

    // Only the exact lowercase prefix "-psn_" is dropped, even with nothing after it; "-PSN_1" and
    // "-psn" survive.
    EXPECT_EQ(launchedArgs(bundle.run({"-psn_0_12345", "a", "-PSN_1", "-psn_", "-psn", "b"})),
              (Args{exe(), appPath(), "a", "-PSN_1", "-psn", "b"}));
    // When the only command-line argument is dropped, the configured argument is used again, so
    // the filtering happens before the choice between command line and configuration.
    EXPECT_EQ(launchedArgs(bundle.run({"-psn_0_1"})), (Args{exe(), appPath(), "from-file"}));
}

TEST_F(LauncherTest, ArgumentsArriveByteForByte) {
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    // An empty argument, quotes, control bytes, an invalid UTF-8 byte, a macro name and
    // configuration syntax all reach the runtime unchanged.
    const Args odd{"",          "two words", "quote\"d",     "it's",
                   "new\nline", "tab\there", "\xC3\xA9\xFF", "$ROOTDIR",
                   "a=b",       ";x",        "[S]"};

    Args expected{exe(), appPath()};
    expected.insert(expected.end(), odd.begin(), odd.end());
    EXPECT_EQ(launchedArgs(bundle.run(odd)), expected);
}

TEST(Launcher, BundlePathWithSpacesAndNonAsciiBytes) {
    // Built here with a bundle directory name and a launcher name; the space and the UTF-8 bytes
    // must survive both macro expansion and argument passing.
    const BundleFixture bundle("My \xC3\xA9 App.app", "my app");
    bundle.writeConfig("[Application]\napp.classpath=$APPDIR/x.jar\napp.mainclass=M\n");
    bundle.installRuntime();

    const ProcessResult result = bundle.run({"arg"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const Args expected{bundle.launcherPath(),
                        "-classpath",
                        bundle.appDir() + "/x.jar",
                        "-Dzelt.app-path=" + bundle.launcherPath(),
                        "M",
                        "arg"};
    EXPECT_EQ(bundle.record().calls.at(0).args, expected);
}

TEST_F(LauncherTest, LibraryLocationsAndPreference) {
    bundle.writeConfig("[Application]\n");
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    const std::string xeloLib =
        bundle.defaultRuntimeDir() + "/Contents/Home/lib/xelo/libxelo.dylib";
    // Reads the library path from the "xelo lib: [...]" trace line. It returns an empty text when
    // no such line matches, so the comparison below fails visibly.
    const auto usedLibrary = [this] {
        const ProcessResult result = bundle.run({}, {debugOn});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        std::smatch match;
        EXPECT_TRUE(std::regex_search(result.err, match, std::regex("\nxelo lib: \\[(.*)\\]\n")));
        return match.size() > 1 ? match[1].str() : std::string();
    };

    bundle.installRuntime(BundleFixture::RuntimeLib::LibXelo);
    EXPECT_EQ(usedLibrary(), xeloLib);
    // After the second install, the launcher loads lib/libxelo.dylib.
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib);
    EXPECT_EQ(usedLibrary(), lib);
}

// Runtimes ship their libraries as links to versioned files: only what the
// link leads to must be a regular file.
TEST_F(LauncherTest, LibraryThroughALinkToARegularFileLoads) {
    bundle.writeConfig("[Application]\n");
    const std::string real = bundle.tempDir() + "/real";
    // The real runtime lies outside the bundle, and only a link to its library sits at the default
    // location.
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, real);
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
    std::filesystem::create_symlink(real + "/Contents/Home/lib/libxelo.dylib", lib);

    EXPECT_EQ(launchedArgs(bundle.run()), (Args{exe(), appPath()}));
}

TEST_F(LauncherTest, RuntimeDirectoryFromTheConfiguration) {
    // Every runtime is installed before the loop, so each case only rewrites the configuration.
    const std::string elsewhere = bundle.tempDir() + "/shared-runtime";
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, elsewhere);
    bundle.installRuntime(BundleFixture::RuntimeLib::LibXelo, root() + "/rt");
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, bundle.tempDir() + "/work/rel");
    bundle.installRuntime(BundleFixture::RuntimeLib::Lib, bundle.tempDir() + "/cwd");
    const struct {
        std::string config;
        std::string workingDir;
        std::string library;
    } cases[] = {
        {"app.runtime=" + elsewhere, "", elsewhere + "/Contents/Home/lib/libxelo.dylib"},
        {"app.runtime=/none\napp.runtime=$ROOTDIR/rt", "",
         root() + "/rt/Contents/Home/lib/xelo/libxelo.dylib"},
        {"app.runtime=rel", bundle.tempDir() + "/work", "rel/Contents/Home/lib/libxelo.dylib"},
        {"app.runtime=", bundle.tempDir() + "/cwd", "Contents/Home/lib/libxelo.dylib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        bundle.writeConfig("[Application]\n" + c.config + "\n");
        const ProcessResult result = bundle.run({}, {debugOn}, c.workingDir);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.err.find("\nxelo lib: [" + c.library + "]\n"), std::string::npos)
            << result.err;
    }
}

TEST(Launcher, EachFailureShowsItsOneLine) {
    // forEachFailure sets up each provoked failure; every one must exit with 1 and print exactly
    // its line and nothing on stdout.
    forEachFailure(
        [](const FailureScenario&, const BundleFixture& bundle, const Provoked& failure) {
            const ProcessResult result = runProvoked(bundle, failure);
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.err, failure.line + "\n");
            EXPECT_EQ(result.out, "");
        });
}

TEST_F(LauncherTest, RuntimeFailureComesAfterTheRuntimeRan) {
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    // Each nonzero runtime result gives exit status 1 and the same message. 256 matters because,
    // taken as a raw exit status, it would reduce to 0, and -1 would become 255.
    for (const char* value : {"1", "-1", "255", "256"}) {
        const ProcessResult result = bundle.run({}, {std::string("XELO_STANDIN_RESULT=") + value});
        expectFailure(result, "Failed to launch ZARN");
    }
    // The record is never cleared here, so the four calls prove that the runtime ran in each run
    // before the failure was reported.
    EXPECT_EQ(bundle.record().calls.size(), 4u);
}

TEST_F(LauncherTest, LibrarySearchPathGainsTheApplicationDirectoryOnce) {
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    const std::string dir = appDir();
    const struct {
        std::vector<std::string> env;
        std::string expected;
    } cases[] = {
        {{}, dir},
        {{"DYLD_LIBRARY_PATH="}, dir},
        {{"DYLD_LIBRARY_PATH=/x"}, "/x:" + dir},
        {{"DYLD_LIBRARY_PATH=/x:" + dir + ":/y"}, "/x:" + dir + ":/y"},
        {{"DYLD_LIBRARY_PATH=" + dir}, dir},
        {{"DYLD_LIBRARY_PATH=" + dir + "/"}, dir + "/:" + dir},
        {{"DYLD_LIBRARY_PATH=/x:"}, "/x::" + dir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.empty() ? "unset" : c.env[0]);
        // Each case needs its own single call, so the previous case's record is removed first.
        std::filesystem::remove(bundle.recordPath());
        ASSERT_EQ(bundle.run({}, c.env).exitStatus, 0);
        const StandinRecord record = bundle.record();
        ASSERT_EQ(record.calls.size(), 1u);
        EXPECT_EQ(record.calls[0].libraryPathVariable, c.expected);
    }
}

TEST_F(LauncherTest, TraceOfASuccessfulRun) {
    bundle.writeConfig("[Application]\napp.mainclass=Main\n");
    bundle.installRuntime();
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";

    const ProcessResult result = bundle.run({"x"}, {debugOn});

    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    const Args trace = lines(result.err);
    const std::string n = "[0-9]+";
    // Header, path text, pointer array with its null, argument texts.
    size_t blockSize = 24 + lib.size() + 1 + 8 * (4 + 1);
    for (const std::string& arg : {exe(), appPath(), std::string("Main"), std::string("x")}) {
        blockSize += arg.size() + 1;
    }
    const std::string size = std::to_string(blockSize);
    const std::string address = "0x[0-9a-f]+";
    // The buffer size line appears twice before the buffer is initialized, and the exit line
    // always reports app.cpp:0.
    const std::vector<std::string> expected{
        "\\[TRACE\\] app\\.cpp:" + n + ": Entering launch",
        "\\[TRACE\\] AppLauncher\\.cpp:" + n + ": Launcher config file path: \"" +
            bundle.configPath() + "\"",
        "\\[TRACE\\] ZarnLauncher\\.cpp:" + n + ": Zarn\\(" + address + "\\)::Zarn\\(\\)",
        "\\[TRACE\\] AppLauncher\\.cpp:" + n +
            ": Property \"app\\.runtime\" not found in \"Application\" section of launcher "
            "config file\\. Using Tovel runtime from \"" +
            bundle.defaultRuntimeDir() + "\" directory",
        "\\[TRACE\\] ZarnLauncher\\.cpp:" + n + ": Need " + size +
            " bytes for ZarnlLauncherData buffer",
        "\\[TRACE\\] ZarnLauncher\\.cpp:" + n + ": Need " + size +
            " bytes for ZarnlLauncherData buffer",
        "\\[TRACE\\] ZarnLauncher\\.cpp:" + n + ": Initialized " + size + " bytes at " + address +
            " address",
        "\\[TRACE\\] ZarnLauncher\\.cpp:" + n + ": ZARN library: \"" + lib + "\"",
        "xelo lib: \\[" + lib + "\\]",
        "xelo arg\\[0\\]: \\[" + exe() + "\\]",
        "xelo arg\\[1\\]: \\[" + appPath() + "\\]",
        "xelo arg\\[2\\]: \\[Main\\]",
        "xelo arg\\[3\\]: \\[x\\]",
        "\\[TRACE\\] app\\.cpp:0: Exiting launch \\(entered at app\\.cpp:" + n + "\\)",
    };
    ASSERT_EQ(trace.size(), expected.size()) << result.err;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(std::regex_match(trace[i], std::regex(expected[i])))
            << "line " << i << ": " << trace[i];
    }
}

// Each record and launch-block line stays one line that drives no terminal;
// the runtime still receives every byte.
TEST_F(LauncherTest, TraceShowsControlBytesAsEscapes) {
    // The splash path holds an escape sequence, which must also appear escaped in the warning.
    bundle.writeConfig("[Application]\napp.splash=$APPDIR/s\x1B[2J.png\n");
    bundle.installRuntime();
    const Args odd{"a\x1B[31mb", "c\r\nd", "tab\tend", std::string("\x7F\x01\x1F ~"),
                   "\xC3\xA9\\0\\n"};

    const ProcessResult result = bundle.run(odd, {debugOn});

    Args expected{exe(), appPath()};
    expected.insert(expected.end(), odd.begin(), odd.end());
    EXPECT_EQ(launchedArgs(result), expected);
    // ESC, CR, LF, DEL and other control bytes appear as \xNN, \r or \n escapes. A tab, UTF-8
    // bytes and literal backslash text appear as they are.
    for (const std::string& line : Args{
             "Splash property ignored. File \"" + appDir() + "/s\\x1B[2J.png\" not found\n",
             "\nxelo arg[2]: [a\\x1B[31mb]\n",
             "\nxelo arg[3]: [c\\r\\nd]\n",
             "\nxelo arg[4]: [tab\tend]\n",
             "\nxelo arg[5]: [\\x7F\\x01\\x1F ~]\n",
             "\nxelo arg[6]: [\xC3\xA9\\0\\n]\n",
         }) {
        EXPECT_NE(result.err.find(line), std::string::npos) << line << "\nin:\n" << result.err;
    }
    // No raw ESC or CR reaches stderr anywhere, whichever line it came from.
    EXPECT_EQ(result.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
}

TEST_F(LauncherTest, TraceOfAFailedRunEndsWithTheRawMessage) {
    // No runtime is installed, so the library search fails.
    bundle.writeConfig("[Application]\n");

    const ProcessResult result = bundle.run({}, {debugOn});

    EXPECT_EQ(result.exitStatus, 1);
    const Args trace = lines(result.err);
    ASSERT_GE(trace.size(), 4u) << result.err;
    const std::string message =
        "Failed to find ZARN in \"" + bundle.defaultRuntimeDir() + "\" directory.";
    const size_t n = trace.size();
    // The last four trace lines are, in order: the destructor, the caught exception, the plain
    // user message and the exit line.
    EXPECT_TRUE(std::regex_match(trace[n - 4], std::regex("\\[TRACE\\] ZarnLauncher\\.cpp:[0-9]+: "
                                                          "Zarn\\(0x[0-9a-f]+\\)::~Zarn\\(\\)")))
        << trace[n - 4];
    EXPECT_TRUE(std::regex_match(
        trace[n - 3],
        std::regex("\\[ERROR\\] app\\.cpp:[0-9]+: Exception with message "
                   "'AppLauncher\\.cpp\\([0-9]+\\) at findZarnLib\\(\\): " +
                   std::regex_replace(message, std::regex("[.\\[\\]()]"), "\\$&") + "' caught")))
        << trace[n - 3];
    EXPECT_EQ(trace[n - 2], message);
    EXPECT_TRUE(std::regex_match(trace[n - 1], std::regex("\\[TRACE\\] app\\.cpp:0: Exiting launch "
                                                          "\\(entered at app\\.cpp:[0-9]+\\)")));
}

TEST_F(LauncherTest, OnlyTheExactWordTurnsTheTraceOn) {
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    // Case, padding, an empty value, "1" and "yes" all leave the trace off, and stderr stays
    // empty.
    for (const char* value : {"TRUE", "True", "1", " true", "true ", "", "yes"}) {
        const ProcessResult result = bundle.run({}, {std::string("ZELT_DEBUG=") + value});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "") << "ZELT_DEBUG='" << value << "'";
    }
}

TEST_F(LauncherTest, StartedThroughSymbolicLinksFromElsewhere) {
    bundle.writeConfig("[Application]\napp.mainclass=M\n");
    bundle.installRuntime();
    const std::string bin = bundle.tempDir() + "/usr/local/bin";
    std::filesystem::create_directories(bin);
    // bin/app -> bin/alias -> ../../../Root.app/Contents/MacOS/app, both relative.
    ASSERT_EQ(symlink("../../../Root.app/Contents/MacOS/app", (bin + "/alias").c_str()), 0);
    ASSERT_EQ(symlink("alias", (bin + "/app").c_str()), 0);

    // The recorded path joins the final link target to the link's directory as text, keeping the
    // ".." parts. Starting from either link gives the same path.
    const std::string canonical =
        bundle.tempDir() + "/usr/local/bin/../../../Root.app/Contents/MacOS/app";
    for (const std::string& start : {bin + "/app", bin + "/alias"}) {
        SCOPED_TRACE(start);
        std::filesystem::remove(bundle.recordPath());
        // The process starts from "/" with argv[0] "app", so neither the working directory nor
        // argv[0] leads to the bundle; only the link chain does.
        const ProcessResult result = runProcess(start, {"app", "arg"}, bundle.environment({}), "/");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const Args args = bundle.record().calls.at(0).args;
        EXPECT_EQ(args, (Args{canonical, "-Dzelt.app-path=" + canonical, "M", "arg"}));
    }
}

TEST_F(LauncherTest, RelaunchUsesTheStoredRequest) {
    bundle.writeConfig("[Application]\napp.mainclass=M\n");
    bundle.installRuntime();

    const ProcessResult result = bundle.run({"first-run-arg"}, {"XELO_STANDIN_REENTER=2", debugOn});

    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const StandinRecord record = bundle.record();
    ASSERT_EQ(record.calls.size(), 3u);
    const Args expected{exe(), appPath(), "M", "first-run-arg"};
    // Every entry sees the first run's arguments, including the command-line one.
    for (const StandinCall& call : record.calls) {
        EXPECT_EQ(call.args, expected);
    }
    EXPECT_EQ(record.calls[0].depth, 1);
    EXPECT_EQ(record.calls[1].depth, 2);
    // The calls at depths 1 and 2 record their entries into main, each with status 0.
    EXPECT_EQ(record.mainStatuses, (std::vector<int>{0, 0}));
    // The configuration is read once: one trace line names its path.
    const std::string configLine = "Launcher config file path: ";
    const auto first = result.err.find(configLine);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(result.err.find(configLine, first + 1), std::string::npos);
}

TEST_F(LauncherTest, RelaunchReportsAFailingRuntimeEachTime) {
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();

    // One re-entry with a failing runtime gives two failures, and each prints its own line.
    const ProcessResult result =
        bundle.run({}, {"XELO_STANDIN_REENTER=1", "XELO_STANDIN_RESULT=1"});

    expectFailure(result, "Failed to launch ZARN\nFailed to launch ZARN");
    // Only one main status is recorded, and it is 1.
    EXPECT_EQ(bundle.record().mainStatuses, (std::vector<int>{1}));
}

}  // namespace
