// The real zelt-check on temporary bundles, next to the real launcher
// started in the same bundles with the same arguments and environment.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "testing/BundleFixture.h"
#include "testing/FailureScenarios.h"
#include "testing/Unescape.h"
#include "version/Version.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using nlohmann::json;

ProcessResult runCheck(const BundleFixture& bundle, const Args& checkArgs, const Args& env = {},
                       const std::string& workingDir = {}) {
    Args argv{ZELT_CHECK_PATH};
    argv.insert(argv.end(), checkArgs.begin(), checkArgs.end());
    return runProcess(ZELT_CHECK_PATH, argv, bundle.environment(env), workingDir);
}

// The command line that checks `target` as if the launcher were started with `args`.
Args checkArgs(const std::string& target, const Args& args, const Args& options = {"--json"}) {
    Args result = options;
    result.push_back(target);
    if (!args.empty()) {
        result.push_back("--");
        result.insert(result.end(), args.begin(), args.end());
    }
    return result;
}

json parseReport(const ProcessResult& result) {
    EXPECT_EQ(result.err, "");
    try {
        return json::parse(result.out);
    } catch (const json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << result.out;
        return json::object();
    }
}

std::optional<std::string> unescapedOrNull(const json& value) {
    return value.is_null() ? std::nullopt : std::optional(unescape(value.get<std::string>()));
}

std::string repeated(const std::string& text, size_t times) {
    std::string result;
    for (size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

Args unescapedArgv(const json& report) {
    Args args;
    for (const json& arg : report.at("argv")) {
        args.push_back(unescape(arg.get<std::string>()));
    }
    return args;
}

// Starts the launcher and checks the bundle the same way, and expects the
// runtime to receive exactly what the checker reports.
void expectCheckMatchesLaunch(const BundleFixture& bundle, const std::string& start,
                              const Args& args, const Args& env, const std::string& workingDir,
                              int expectedStatus) {
    fs::remove(bundle.recordPath());
    Args launchArgv{start};
    launchArgv.insert(launchArgv.end(), args.begin(), args.end());
    const ProcessResult launched =
        runProcess(start, launchArgv, bundle.environment(env), workingDir);
    ASSERT_EQ(launched.exitStatus, 0) << launched.err;
    const StandinRecord record = bundle.record();
    ASSERT_EQ(record.calls.size(), 1u);

    const ProcessResult checked = runCheck(bundle, checkArgs(start, args), env, workingDir);
    const json report = parseReport(checked);
    EXPECT_EQ(checked.exitStatus, expectedStatus) << checked.out;
    EXPECT_EQ(report.value("status", -1), expectedStatus);
    EXPECT_EQ(unescapedArgv(report), record.calls[0].args);
    EXPECT_EQ(unescapedOrNull(report.at("library_path_variable")),
              record.calls[0].libraryPathVariable);
    EXPECT_EQ(report.at("load"), "loaded");
    EXPECT_EQ(report.at("errors"), json::array());
}

TEST(ZeltCheck, DemoBundleReportsWhatItsRuntimeReceives) {
    const BundleFixture scratch;
    const std::string out = scratch.tempDir() + "/demo";
    const ProcessResult made =
        runProcess(ZELT_DEMO_SCRIPT, {ZELT_DEMO_SCRIPT, ZELT_LAUNCHER_PATH, ZELT_STANDIN_PATH, out},
                   scratch.environment({"PATH=" + std::string(std::getenv("PATH"))}));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string app = out + "/Demo.app";

    // The demo's launcher, recording into the scratch bundle's record file.
    expectCheckMatchesLaunch(scratch, app + "/Contents/MacOS/Demo", {}, {}, {}, 0);
    const json report = parseReport(runCheck(scratch, {"--json", app}));
    EXPECT_EQ(report.at("warnings"), json::array());
    EXPECT_EQ(report.at("config"), app + "/Contents/app/Demo.cfg");
    EXPECT_EQ(report.at("runtime_dir"), app + "/Contents/runtime");
    EXPECT_EQ(report.at("library"), app + "/Contents/runtime/Contents/Home/lib/libxelo.dylib");
}

TEST(ZeltCheck, ArgumentVectorEqualsWhatTheRuntimeReceives) {
    const struct {
        const char* what;
        std::string bundleName;
        std::string config;
        Args args;
        Args env;
        int status;
        std::function<void(const BundleFixture&)> prepare = nullptr;
        // Where the launcher is started from, and the directory it is started in.
        std::function<std::string(const BundleFixture&)> start = nullptr;
        std::function<std::string(const BundleFixture&)> workingDir = nullptr;
    } cases[] = {
        {"every property, and some the launcher does not read",
         "Root.app",
         "[Application]\napp.version=1.0\napp.mainclass=main.Class\n"
         "app.modulepath=$APPDIR/mods1\napp.modulepath=$APPDIR/mods2\n"
         "app.classpath=$APPDIR/a.jar\napp.classpath=$ROOTDIR/b.jar\n"
         "app.splash=$APPDIR/splash.png\napp.mainmodule=mod/main.Mod\n"
         "app.maintvar=$APPDIR/app.tvar\napp.memory=auto\n"
         "app.runtime=$ROOTDIR/Contents/runtime\n"
         "[ArgOptions]\narguments=first\narguments=$APPDIR/second\n"
         "[TovelOptions]\ntovel-options=-Xa\ntovel-options=-Dbin=$BINDIR\n"
         "[AppVornTovelOptions]\ntovel-options=-Xignored\n",
         {},
         {},
         2,
         [](const BundleFixture& b) { b.writeFile(b.appDir() + "/splash.png", ""); }},
        {"missing splash", "Root.app", "[Application]\napp.splash=$APPDIR/none.png\n", {}, {}, 2},
        {"command line replaces the arguments literally",
         "Root.app",
         "[ArgOptions]\narguments=a\narguments=b\n",
         {"word", "$APPDIR"},
         {},
         0},
        {"process serial numbers dropped",
         "Root.app",
         "[ArgOptions]\narguments=from-file\n",
         {"-psn_0_12345", "a", "-PSN_1", "-psn_", "-psn", "b"},
         {},
         0},
        {"only a process serial number",
         "Root.app",
         "[ArgOptions]\narguments=from-file\n",
         {"-psn_0_1"},
         {},
         0},
        {"arguments of any bytes",
         "Root.app",
         "[Application]\n",
         {"", "two words", "quote\"d", "new\nline", "tab\there", "\xC3\xA9\xFF", "back\\x41slash",
          "\x7F\x01", "$ROOTDIR"},
         {},
         0},
        {"bundle path with blanks and non-ASCII bytes",
         "My \xC3\xA9 App.app",
         "[Application]\napp.classpath=$APPDIR/x.jar\napp.mainclass=M\n",
         {"arg"},
         {},
         0},
        {"library search path already set",
         "Root.app",
         "[Application]\n",
         {},
         {"DYLD_LIBRARY_PATH=/x:"},
         0},
        {"trace switched on",
         "Root.app",
         "[Application]\napp.mainclass=M\n",
         {},
         {"ZELT_DEBUG=true"},
         0},
        {"library in the second place",
         "Root.app",
         "[Application]\n",
         {},
         {},
         0,
         [](const BundleFixture& b) {
             fs::remove_all(b.defaultRuntimeDir());
             b.installRuntime(BundleFixture::RuntimeLib::LibXelo);
         }},
        {"relative runtime directory",
         "Root.app",
         "[Application]\napp.runtime=rel\n",
         {},
         {},
         2,
         [](const BundleFixture& b) {
             b.installRuntime(BundleFixture::RuntimeLib::Lib, b.tempDir() + "/work/rel");
         },
         nullptr,
         [](const BundleFixture& b) { return b.tempDir() + "/work"; }},
        {"started through relative symbolic links",
         "Root.app",
         "[Application]\napp.mainclass=M\n",
         {"arg"},
         {},
         0,
         [](const BundleFixture& b) {
             const std::string bin = b.tempDir() + "/usr/local/bin";
             fs::create_directories(bin);
             fs::create_symlink("../../../Root.app/Contents/MacOS/app", bin + "/alias");
             fs::create_symlink("alias", bin + "/app");
         },
         [](const BundleFixture& b) { return b.tempDir() + "/usr/local/bin/app"; },
         [](const BundleFixture&) { return std::string("/"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle(c.bundleName);
        bundle.writeConfig(c.config);
        bundle.installRuntime();
        if (c.prepare) {
            c.prepare(bundle);
        }
        expectCheckMatchesLaunch(bundle, c.start ? c.start(bundle) : bundle.launcherPath(), c.args,
                                 c.env, c.workingDir ? c.workingDir(bundle) : std::string(),
                                 c.status);
    }
}

// Started through "." or "..", the launcher uses its own bundle, not one
// beside the current directory, and the checker finds the same.
TEST(ZeltCheck, StartedThroughDotsBesideADecoyBundle) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\napp.mainclass=Real\n");
    bundle.installRuntime();
    for (const BundleFixture::RelativeStart& start : bundle.startsBesideDecoys()) {
        SCOPED_TRACE(start.launcher + " from " + start.workingDir);
        expectCheckMatchesLaunch(bundle, start.launcher, {}, {}, start.workingDir, 0);
        const json report =
            parseReport(runCheck(bundle, {"--json", start.launcher}, {}, start.workingDir));
        EXPECT_EQ(report.value("config", ""), bundle.configPath());
        EXPECT_EQ(report.value("library", ""),
                  bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib");
        EXPECT_EQ(report.value("library_path_variable", ""), bundle.appDir());
        EXPECT_EQ(unescapedArgv(report).at(2), "Real");
    }
}

// Values of more than half the expansion bound, in the launcher and in the
// checker on the same bundle: a value's own text is not added text, however
// many macros it holds, and a runaway fails in both with the same line.
TEST(ZeltCheck, LargeValuesExpandAsInTheLauncher) {
    const std::string own(33u << 20, 'x');
    const struct {
        const char* what;
        std::string bundleName;
        std::function<std::string()> value;  // of "arguments"
        // The runtime's last argument, or the failure line when `settles` is false.
        std::function<std::string(const BundleFixture&)> expected;
        bool settles;
    } cases[] = {
        {"one macro", "Root.app", [&] { return "$APPDIR" + own; },
         [&](const BundleFixture& b) { return b.appDir() + own; }, true},
        {"two macros", "Root.app", [&] { return "$APPDIR" + own + "$ROOTDIR"; },
         [&](const BundleFixture& b) { return b.appDir() + own + b.root(); }, true},
        {"under a bundle named after a macro, stopped by the later passes' work", "$ROOTDIR.app",
         [&] { return "$ROOTDIR" + own; },
         [&](const BundleFixture&) {
             return "Macro expansion of \"$ROOTDIR" + own.substr(0, 72) +
                    "...\" does not terminate";
         },
         false},
        {"full of macro names under a bundle named after one, stopped by the added text",
         "$ROOTDIR.app", [&] { return repeated("$ROOTDIR", own.size() / 8); },
         [&](const BundleFixture&) {
             return "Macro expansion of \"" + repeated("$ROOTDIR", 10) + "...\" does not terminate";
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle(c.bundleName);
        bundle.writeConfig("[Application]\napp.mainclass=M\n[ArgOptions]\narguments=" + c.value() +
                           "\n");
        bundle.installRuntime();

        const ProcessResult launched = bundle.run();
        const json report = parseReport(runCheck(bundle, {"--json", bundle.launcherPath()}));

        const std::string expected = c.expected(bundle);
        EXPECT_EQ(launched.out, "");
        if (c.settles) {
            EXPECT_EQ(launched.exitStatus, 0);
            EXPECT_EQ(launched.err, "");
            const StandinRecord record = bundle.record();
            ASSERT_EQ(record.calls.size(), 1u);
            const Args argv{bundle.launcherPath(), "-Dzelt.app-path=" + bundle.launcherPath(), "M",
                            expected};
            EXPECT_TRUE(record.calls[0].args == argv);
            EXPECT_EQ(record.calls[0].libraryPathVariable, bundle.appDir());
            EXPECT_EQ(report.at("status"), 0);
            EXPECT_TRUE(unescapedArgv(report) == argv);
            EXPECT_EQ(report.at("errors"), json::array());
        } else {
            EXPECT_EQ(launched.exitStatus, 1);
            EXPECT_EQ(launched.err, expected + "\n");
            EXPECT_FALSE(fs::exists(bundle.recordPath()));
            EXPECT_EQ(report.at("status"), 1);
            EXPECT_EQ(report.at("errors"), json::array({{{"message", expected}}}));
        }
    }
}

TEST(ZeltCheck, EachLauncherFailureWithTheLaunchersMessage) {
    forEachFailure([](const FailureScenario& scenario, const BundleFixture& bundle,
                      const Provoked& failure) {
        if (!scenario.checkerMeetsIt) {
            return;
        }
        for (const bool asJson : {true, false}) {
            const ProcessResult checked =
                runCheck(bundle, checkArgs(failure.launcher, {}, asJson ? Args{"--json"} : Args{}),
                         failure.env, failure.workingDir);
            EXPECT_EQ(checked.exitStatus, 1);
            EXPECT_EQ(checked.err, "");
            // Both reports hold the message byte for byte, under escapes of their
            // own for the bytes that are not plain text.
            if (asJson) {
                const json report = parseReport(checked);
                const json& errors = report.at("errors");
                ASSERT_EQ(errors.size(), 1u) << errors.dump();
                EXPECT_EQ(errors[0].size(), 1u);
                EXPECT_EQ(unescape(errors[0].at("message")), failure.reportedMessage());
                EXPECT_EQ(report.at("status"), 1);
            } else {
                EXPECT_NE(unescape(checked.out)
                              .find("error: " + failure.reportedMessage() + "\nstatus: 1 "),
                          std::string::npos)
                    << checked.out;
            }
        }
    });
}

// Its failure line is checked with the others; it comes before any file is named.
TEST(ZeltCheck, RelativeStartFromADirectoryTooLongToNameFailsBeforeTheConfiguration) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    const BundleFixture::RelativeStart start = bundle.relativeStartFromTooLongDirectory();

    const json report =
        parseReport(runCheck(bundle, {"--json", start.launcher}, {}, start.workingDir));

    EXPECT_EQ(report.at("status"), 1);
    EXPECT_EQ(report.at("errors").size(), 1u);
    EXPECT_EQ(report.at("config"), nullptr);
}

TEST(ZeltCheck, EveryWarningWithItsFileAndLine) {
    const struct {
        const char* what;
        std::string config;
        uint64_t line;
        std::string message;  // what the warning says, in part
    } cases[] = {
        {"unknown property", "[Application]\napp.mainclas=M\n", 2,
         "unknown property \"app.mainclas\""},
        {"blanks around '='", "[Application]\napp.mainclass = M\n", 2,
         "blanks around \"=\" belong to the name"},
        {"no '='", "[Application]\napp.mainclass M\n", 2, "(the line holds no \"=\")"},
        {"property where the launcher does not read it", "[TovelOptions]\narguments=x\n", 2,
         "does not read \"arguments\" in section [TovelOptions]; it reads it in [ArgOptions]"},
        {"property the launcher never reads", "[Application]\napp.memory=auto\n", 2,
         "does not read \"app.memory\" in section [Application]"},
        {"section without a reader", "[AppVornTovelOptions]\ntovel-options=-Xa\n", 2,
         "does not read \"tovel-options\" in section [AppVornTovelOptions]; it reads it in "
         "[TovelOptions]"},
        {"unknown section", "[Application]\n[application]\napp.mainclass=M\n", 2,
         "unknown section [application]: the launcher ignores it and its lines; did you mean "
         "[Application]?"},
        {"section given twice",
         "[Application]\napp.mainclass=A\n\n[Application]\napp.mainclass=B\n", 4,
         "section [Application] given again (first at line 1)"},
        {"line before the first section", "; comment\napp.mainclass=M\n[Application]\n", 2,
         "line before the first section"},
        {"byte-order mark", "\xEF\xBB\xBF; comment\n[Application]\n", 1, "byte-order mark"},
        {"CR at the line end", "[Application]\napp.mainclass=M\r\n", 2, "ends with a CR"},
        {"leading blank in a value", "[Application]\napp.mainclass= M\n", 2,
         "value of \"app.mainclass\" has leading or trailing blanks"},
        {"trailing blank in a value", "[ArgOptions]\narguments=a \n", 2,
         "value of \"arguments\" has leading or trailing blanks"},
        {"single value given twice", "[Application]\napp.mainclass=A\napp.mainclass=B\n", 3,
         "\"app.mainclass\" given again (first at line 2): only the last value counts"},
        {"misspelt macro", "[Application]\napp.classpath=a.jar\napp.classpath=$APPDR/b.jar\n", 3,
         "\"$APPDR\" is left in the value of \"app.classpath\" after expansion"},
        {"unknown macro word in a later section",
         "[Application]\n[TovelOptions]\ntovel-options=-Dx=$HOME\n", 3,
         "\"$HOME\" is left in the value of \"tovel-options\""},
        {"missing splash file", "[Application]\napp.mainclass=M\napp.splash=$BINDIR/s.png\n", 3,
         ".app/Contents/MacOS/s.png\" not found"},
        {"relative runtime", "[Application]\napp.runtime=.\n", 2, "relative \"app.runtime\" \".\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        bundle.writeConfig(c.config);
        bundle.installRuntime();
        // A relative runtime directory "." is the bundle's default one from here.
        const std::string workingDir = bundle.defaultRuntimeDir();

        const ProcessResult checked = runCheck(bundle, {"--json", bundle.root()}, {}, workingDir);
        const json report = parseReport(checked);

        EXPECT_EQ(checked.exitStatus, 2);
        EXPECT_EQ(report.at("status"), 2);
        EXPECT_EQ(report.at("errors"), json::array());
        ASSERT_EQ(report.at("warnings").size(), 1u) << report.at("warnings").dump();
        const json& warning = report.at("warnings")[0];
        EXPECT_EQ(warning.at("file"), bundle.configPath());
        EXPECT_EQ(warning.at("line"), c.line);
        EXPECT_NE(warning.at("message").get<std::string>().find(c.message), std::string::npos)
            << warning.at("message");
        // The launcher accepts all of it.
        EXPECT_EQ(bundle.run({}, {}, workingDir).exitStatus, 0);
    }
}

TEST(ZeltCheck, WarningsOfTheFileComeAlsoWhenTheLaunchFails) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\napp.runtime=rt\n[Aplication]\n");

    const json report = parseReport(runCheck(bundle, {"--json", bundle.root()}));

    EXPECT_EQ(report.at("status"), 1);
    EXPECT_EQ(report.at("runtime_dir"), "rt");
    EXPECT_EQ(report.at("library"), nullptr);
    ASSERT_EQ(report.at("warnings").size(), 2u);
    EXPECT_EQ(report.at("warnings")[0].at("line"), 3);
    EXPECT_EQ(report.at("warnings")[1].at("line"), 2);
}

TEST(ZeltCheck, TextReportShowsEachFieldAndEscapesBytes) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\napp.mainclass=M\napp.mainclass=N\n");
    bundle.installRuntime();
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";

    const ProcessResult checked =
        runCheck(bundle, checkArgs(bundle.launcherPath(), {"\xC3\xA9\\", "a\tb"}, {}));

    EXPECT_EQ(checked.exitStatus, 2);
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.out,
              "launcher_version: " + std::string(zeltVersion) + "\n" +
                  "config: " + bundle.configPath() + "\n" +
                  "runtime_dir: " + bundle.defaultRuntimeDir() + "\n" + "library: " + lib + "\n" +
                  "library_path_variable: " + bundle.appDir() + "\n" + "argv: 5\n" + "  [0] " +
                  bundle.launcherPath() + "\n" + "  [1] -Dzelt.app-path=" + bundle.launcherPath() +
                  "\n" + "  [2] N\n" + "  [3] \\xC3\\xA9\\x5C\n" + "  [4] a\\x09b\n" +
                  "load: loaded\n" + "warning: " + bundle.configPath() +
                  ":3: \"app.mainclass\" given again (first at " +
                  "line 2): only the last value counts\n" +
                  "status: 2 (the launcher would start the runtime, but see the warnings)\n");
}

TEST(ZeltCheck, JsonKeepsValidUtf8AndEscapesTheRest) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();

    const ProcessResult checked =
        runCheck(bundle, checkArgs(bundle.root(), {"\xC3\xA9", "\xFF", "\\x41", "\"\n"}));

    const json report = parseReport(checked);
    EXPECT_EQ(checked.exitStatus, 0);
    const json& argv = report.at("argv");
    ASSERT_EQ(argv.size(), 6u);
    EXPECT_EQ(argv[2], "\xC3\xA9");
    EXPECT_EQ(argv[3], "\\xFF");
    EXPECT_EQ(argv[4], "\\x5Cx41");
    EXPECT_EQ(argv[5], "\"\n");
    EXPECT_EQ(report.at("config"), bundle.configPath());
    EXPECT_EQ(report.at("warnings"), json::array());
}

TEST(ZeltCheck, NoLoadSkipsALibraryThatDoesNotLoad) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    bundle.writeFile(lib, "not a library\n");

    const ProcessResult skipped = runCheck(bundle, {"--json", "--no-load", bundle.root()});
    const json report = parseReport(skipped);
    EXPECT_EQ(skipped.exitStatus, 0);
    EXPECT_EQ(report.at("load"), "skipped");
    EXPECT_EQ(report.at("library"), lib);
    EXPECT_EQ(report.at("errors"), json::array());

    const ProcessResult loaded = runCheck(bundle, {"--no-load", bundle.root()});
    EXPECT_NE(loaded.out.find("\nload: skipped\n"), std::string::npos) << loaded.out;
    const json failed = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(failed.at("status"), 1);
    EXPECT_EQ(failed.at("load"), nullptr);
}

// A FIFO would hold the loader, or the launcher's own search, forever: it
// fails at once, also where nothing is loaded.
TEST(ZeltCheck, RuntimeLibraryThatIsAFifoFailsWithOrWithoutLoading) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    fs::create_directories(fs::path(lib).parent_path());
    ASSERT_EQ(mkfifo(lib.c_str(), 0644), 0);

    for (const Args& options : {Args{"--json"}, Args{"--json", "--no-load"}}) {
        const json report = parseReport(runCheck(bundle, checkArgs(bundle.root(), {}, options)));
        EXPECT_EQ(report.at("status"), 1);
        EXPECT_EQ(report.at("load"), nullptr);
        EXPECT_EQ(
            report.at("errors"),
            json::array({{{"message", "ZARN library \"" + lib + "\" is not a regular file"}}}));
    }
}

// Replaces every occurrence of `from` in the file at `path` by `to`, of the
// same length. (Debug information may hold a copy of a constant.)
void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    for (; at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ZeltCheck, ReportsTheLaunchersVersionFromItsFile) {
    const std::string own = zeltVersion;
    const std::string prefix = ZELT_LAUNCHER_VERSION_PREFIX;
    const std::string ownText = prefix + own + '\0';
    std::string older = own;
    std::replace_if(older.begin(), older.end(), ::isdigit, '0');
    ASSERT_NE(older, own);
    const struct {
        const char* what;
        std::string text;  // in place of this build's version text
        std::optional<std::string> version;
    } cases[] = {
        {"this build's launcher", ownText, own},
        {"an older launcher", prefix + older + '\0', older},
        {"a launcher that names no version", std::string(ownText.size(), '\0'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        bundle.writeConfig("[Application]\n");
        bundle.installRuntime();
        replaceInFile(bundle.launcherPath(), ownText, c.text);
        // Still a launcher, whatever it says of its version.
        ASSERT_EQ(bundle.run().exitStatus, 0);

        const ProcessResult checked = runCheck(bundle, {"--json", bundle.root()});
        const json report = parseReport(checked);
        const int status = c.version == own ? 0 : 2;
        EXPECT_EQ(checked.exitStatus, status);
        EXPECT_EQ(report.at("launcher_version"),
                  c.version ? json(*c.version) : json(nullptr));
        if (status == 2) {
            ASSERT_EQ(report.at("warnings").size(), 1u);
            const json& warning = report.at("warnings")[0];
            EXPECT_EQ(warning.at("file"), bundle.launcherPath());
            EXPECT_NE(warning.at("message").get<std::string>().find(
                          "this report is what launcher " + own + " would do"),
                      std::string::npos);
        }
        // A line of its own, left out when the file names no version.
        const std::string text = runCheck(bundle, {bundle.root()}).out;
        const std::string firstLine = c.version ? "launcher_version: " + *c.version + "\n"
                                                : "config: " + bundle.configPath() + "\n";
        EXPECT_EQ(text.rfind(firstLine, 0), 0u) << text;
    }

    const ProcessResult version = runCheck(BundleFixture(), {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "zelt-check " + own + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(ZeltCheck, BundleDirectoryNeedsExactlyOneExecutable) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    const std::string macOS = bundle.root() + "/Contents/MacOS";
    // Neither a plain file nor a directory counts.
    bundle.writeFile(macOS + "/Info.txt", "");
    fs::create_directories(macOS + "/Resources");
    fs::permissions(macOS + "/Resources", fs::perms::all);

    EXPECT_EQ(runCheck(bundle, {bundle.root()}).exitStatus, 0);

    fs::copy_file(bundle.launcherPath(), macOS + "/second");
    fs::permissions(macOS + "/second", fs::perms::owner_exec, fs::perm_options::add);
    const ProcessResult two = runCheck(bundle, {bundle.root()});
    EXPECT_EQ(two.exitStatus, 1);
    EXPECT_EQ(two.out, "");
    EXPECT_NE(two.err.find(macOS + " holds 2 executable files, not exactly one"), std::string::npos)
        << two.err;

    fs::remove(macOS + "/second");
    fs::remove(bundle.launcherPath());
    const ProcessResult none = runCheck(bundle, {bundle.root()});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "zelt-check: " + macOS + " holds 0 executable files, not exactly one\n");
}

TEST(ZeltCheck, BadUsageGoesToStandardError) {
    const BundleFixture bundle;
    const std::string usage = "usage: zelt-check [--json] [--no-load] BUNDLE [-- ARG...]\n";
    const Args badCommandLines[] = {
        {},
        {"--verbose", bundle.root()},
        {bundle.root(), "arg"},
        {bundle.root(), "arg", "--", "--json"},
    };
    for (const Args& args : badCommandLines) {
        const ProcessResult result = runCheck(bundle, args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, usage);
    }
    const ProcessResult missing = runCheck(bundle, {bundle.tempDir() + "/None.app"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err,
              "zelt-check: " + bundle.tempDir() + "/None.app: no such bundle or launcher\n");
    const ProcessResult help = runCheck(bundle, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out, usage);
}

// Every byte of a text report and of the checker's own lines is printable
// ASCII, and JSON escapes every control character, C1 ones included: no
// output of the checker acts on a terminal.
void expectTerminalSafe(const std::string& output) {
    for (size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        const bool c1 = byte == 0xC2 && i + 1 < output.size() &&
                        static_cast<unsigned char>(output[i + 1]) <= 0x9F;
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && !c1))
            << "byte " << i << " of:\n"
            << output;
    }
}

TEST(ZeltCheck, JsonOnEveryExitUnderJson) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    const std::string usage = "usage: zelt-check [--json] [--no-load] BUNDLE [-- ARG...]";
    const std::string none = bundle.tempDir() + "/None.app";
    // Neither is a launcher: a FIFO would keep its reader waiting, /dev/zero never ends.
    const std::string fifo = bundle.tempDir() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    const std::string twoExecutables = bundle.tempDir() + "/Two.app";
    const std::string twoDir = twoExecutables + "/Contents/MacOS";
    for (const char* name : {"a", "b"}) {
        bundle.writeFile(twoDir + "/" + name, "");
        fs::permissions(twoDir + "/" + name, fs::perms::owner_exec, fs::perm_options::add);
    }
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--json"}, usage},
        {{"--json", "--verbose", bundle.root()}, usage},
        {{"--json", bundle.root(), "arg"}, usage},
        {{bundle.root(), "--json"}, usage},
        {{"--no-load", "--json", none}, none + ": no such bundle or launcher"},
        {{"--json", fifo}, fifo + ": no such bundle or launcher"},
        {{"--json", "/dev/zero"}, "/dev/zero: no such bundle or launcher"},
        {{"--json", twoExecutables}, twoDir + " holds 2 executable files, not exactly one: a, b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = runCheck(bundle, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, (c.message == usage ? "" : "zelt-check: ") + c.message + "\n");
        const json report = json::parse(result.out);
        EXPECT_EQ(report.at("status"), 1);
        EXPECT_EQ(report.at("errors"), json::array({{{"message", c.message}}}));
        EXPECT_EQ(report.at("warnings"), json::array());
        for (const char* field :
             {"config", "runtime_dir", "library", "library_path_variable", "argv", "load"}) {
            EXPECT_EQ(report.at(field), nullptr) << field;
        }
    }
}

TEST(ZeltCheck, PathsAndNamesReachNoTerminalUnescaped) {
    const BundleFixture bundle("Home\x1B[2J\n.app");
    bundle.writeConfig("[Application]\n");
    bundle.installRuntime();
    const std::string escapedRoot = bundle.tempDir() + "/Home\\x1B[2J\\x0A.app";

    const ProcessResult report = runCheck(bundle, {bundle.root(), "--",
                                                   "\xC2\x9B"
                                                   "1m\x7F"});
    EXPECT_EQ(report.exitStatus, 0) << report.out;
    expectTerminalSafe(report.out);
    EXPECT_NE(report.out.find("config: " + escapedRoot + "/Contents/app/app.cfg\n"),
              std::string::npos)
        << report.out;
    const ProcessResult asJson = runCheck(bundle, {"--json", bundle.root(), "--",
                                                   "\xC2\x9B"
                                                   "1m\x7F"});
    expectTerminalSafe(asJson.out);
    EXPECT_NE(asJson.out.find(R"("\u009B1m\u007F")"), std::string::npos) << asJson.out;
    EXPECT_EQ(parseReport(asJson).at("argv").back(),
              "\xC2\x9B"
              "1m\x7F");

    // The checker's own lines: a missing bundle, and the names in Contents/MacOS.
    const std::string missing = bundle.root() + "/\x1B]0;title\x07";
    const ProcessResult notFound = runCheck(bundle, {missing});
    expectTerminalSafe(notFound.err);
    EXPECT_EQ(notFound.err,
              "zelt-check: " + escapedRoot + "/\\x1B]0;title\\x07: no such bundle or launcher\n");
    const std::string macOS = bundle.root() + "/Contents/MacOS";
    bundle.writeFile(macOS + "/new\nline", "");
    fs::permissions(macOS + "/new\nline", fs::perms::owner_exec, fs::perm_options::add);
    const ProcessResult two = runCheck(bundle, {bundle.root()});
    expectTerminalSafe(two.err);
    EXPECT_EQ(two.err, "zelt-check: " + escapedRoot +
                           "/Contents/MacOS holds 2 executable files, not exactly one: app, "
                           "new\\x0Aline\n");
    const json failed = json::parse(runCheck(bundle, {"--json", bundle.root()}).out);
    EXPECT_EQ(unescape(failed.at("errors")[0].at("message").get<std::string>()),
              macOS + " holds 2 executable files, not exactly one: app, new\nline");
}

// Checks, as JSON, a bundle of `config` that the launcher starts and the
// checker warns about.
ProcessResult checkWarnedBundle(const BundleFixture& bundle, const std::string& config) {
    bundle.writeConfig(config);
    bundle.installRuntime();
    EXPECT_EQ(bundle.run().exitStatus, 0);
    const ProcessResult checked = runCheck(bundle, {"--json", bundle.root()});
    EXPECT_EQ(checked.exitStatus, 2);
    return checked;
}

TEST(ZeltCheck, WarningsOfOneKindBeyondTheFirstTenAreCounted) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string config;
        std::string counted;  // the warning that counts the rest
    } cases[] = {
        {"unknown properties", "[Application]\n" + repeated("app.mainclas=M\n", 25),
         "15 more warnings about unknown properties are not shown"},
        {"CR line ends", "[Application]\n" + repeated("app.classpath=a.jar\r\n", 12),
         "2 more warnings about lines that end with a CR are not shown"},
        {"unknown sections", repeated("[Aplication]\n", 11),
         "1 more warning about unknown sections is not shown"},
        {"values holding a NUL", "[ArgOptions]\n" + repeated("arguments=a\0b\n"s, 30),
         "20 more warnings about values that hold a NUL byte are not shown"},
        {"many macro-like words in one value",
         "[ArgOptions]\narguments=" + repeated("$a", 100000) + "\n",
         "99990 more warnings about \"$\" words left in values after expansion are not shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        const ProcessResult checked = checkWarnedBundle(bundle, c.config);
        EXPECT_LT(checked.out.size(), 2 * c.config.size() + 4096);
        const json warnings = parseReport(checked).at("warnings");
        ASSERT_EQ(warnings.size(), 11u) << warnings.dump();
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_GT(warnings[i].at("line"), 0) << warnings[i];
        }
        EXPECT_EQ(warnings[10], json({{"message", c.counted}, {"file", bundle.configPath()}}));

        const ProcessResult text = runCheck(bundle, {bundle.root()});
        EXPECT_NE(
            text.out.find("\nwarning: " + bundle.configPath() + ": " + c.counted + "\nstatus: 2"),
            std::string::npos);
    }
}

TEST(ZeltCheck, BundlePathHoldingAColonIsWarnedAbout) {
    for (const std::string name : {"My:Apps/Notes.app", "a::b.app"}) {
        SCOPED_TRACE(name);
        const BundleFixture bundle(name);
        bundle.writeConfig("[Application]\napp.mainclass=M\napp.classpath=$APPDIR/a.jar\n");
        bundle.installRuntime();
        // The runtime receives a class path that it splits at the ":".
        expectCheckMatchesLaunch(bundle, bundle.launcherPath(), {}, {}, {}, 2);

        const json report = parseReport(runCheck(bundle, {"--json", bundle.root()}));
        EXPECT_EQ(report.at("argv")[1], "-classpath");
        EXPECT_EQ(report.at("argv")[2], bundle.appDir() + "/a.jar");
        const std::string message =
            "the bundle's path holds a \":\", which separates the entries of path lists: the "
            "runtime's class and module paths split there, and DYLD_LIBRARY_PATH cannot list \"" +
            bundle.appDir() + "\"";
        EXPECT_EQ(report.at("warnings"), json::array({{{"message", message}}}));
        const ProcessResult text = runCheck(bundle, {bundle.root()});
        EXPECT_EQ(text.exitStatus, 2);
        EXPECT_NE(text.out.find("\nwarning: " + message + "\n"), std::string::npos) << text.out;
    }
}

// Where the launcher reads the property or not, the warning names the line
// of the value, among the other warnings of that line.
TEST(ZeltCheck, ValueHoldingANulIsWarnedAboutInAnyKnownProperty) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string config;
        std::string property;
        uint64_t line;
        size_t warnings;  // on that line, the NUL warning included
    } cases[] = {
        {"read, single-valued", "[Application]\napp.mainclass=M\0N\n"s, "app.mainclass", 2, 1},
        {"read, the second of several", "[ArgOptions]\narguments=a\narguments=b\0c\n"s, "arguments",
         3, 1},
        {"never read", "[Application]\napp.version=a\0b\n"s, "app.version", 2, 2},
        {"read in another section", "[TovelOptions]\narguments=a\0b\n"s, "arguments", 2, 2},
        {"in a section without a reader", "[AppVornTovelOptions]\n\ntovel-options=-Xa\0b\n"s,
         "tovel-options", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        const ProcessResult checked = checkWarnedBundle(bundle, c.config);
        const json warnings = parseReport(checked).at("warnings");
        ASSERT_EQ(warnings.size(), c.warnings) << warnings.dump();
        const json nul = {{"message", "the value of \"" + c.property +
                                          "\" holds a NUL byte: the runtime receives an argument "
                                          "only up to it, and a path that holds it names no file"},
                          {"file", bundle.configPath()},
                          {"line", c.line}};
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), nul), warnings.end())
            << warnings.dump();
        for (const json& warning : warnings) {
            EXPECT_EQ(warning.at("line"), c.line) << warning;
        }
    }
}

TEST(ZeltCheck, ValueHoldingANulIsShownAsTheRuntimeReceivesIt) {
    using namespace std::string_literals;
    const struct {
        std::string config;
        uint64_t line;
        std::string received;  // the argument as the runtime receives it
    } cases[] = {
        {"[ArgOptions]\narguments=be\0fore\narguments=after\n"s, 2, "be"},
        {"[TovelOptions]\n\ntovel-options=-Xmx1g\0-Xevil\n"s, 3, "-Xmx1g"},
        {"[Application]\napp.mainclass=Main\0Other\n"s, 2, "Main"},
        {"[Application]\napp.classpath=$APPDIR/a.jar\0:/evil.jar\n"s, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const BundleFixture bundle;
        bundle.writeConfig(c.config);
        bundle.installRuntime();
        expectCheckMatchesLaunch(bundle, bundle.launcherPath(), {}, {}, {}, 2);

        const json report = parseReport(runCheck(bundle, {"--json", bundle.root()}));
        const std::string received = c.received.empty() ? bundle.appDir() + "/a.jar" : c.received;
        const Args argv = unescapedArgv(report);
        EXPECT_NE(std::find(argv.begin(), argv.end(), received), argv.end())
            << report.at("argv").dump();
        ASSERT_EQ(report.at("warnings").size(), 1u) << report.at("warnings").dump();
        EXPECT_EQ(report.at("warnings")[0].at("line"), c.line);
        EXPECT_NE(
            report.at("warnings")[0].at("message").get<std::string>().find("holds a NUL byte"),
            std::string::npos);
        const ProcessResult text = runCheck(bundle, {bundle.root()});
        EXPECT_EQ(text.out.find("\\x00"), std::string::npos) << text.out;
    }
}

}  // namespace
