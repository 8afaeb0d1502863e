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

#include "CraftedHeaders.h"
#include "testing/BundleFixture.h"
#include "testing/FailureScenarios.h"
#include "testing/Unescape.h"
#include "version/Version.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using nlohmann::json;

// The least a configuration needs for its application to start.
const char entryPointOnly[] = "[Application]\napp.mainclass=M\n";

// argv[0] is the checker's own path, followed by the given checker arguments; the variables come
// from bundle.environment(env), and workingDir is passed on to runProcess.
ProcessResult runCheck(const BundleFixture& bundle, const Args& checkArgs, const Args& env = {},
                       const std::string& workingDir = {}) {
    Args argv{ZELT_CHECK_PATH};
    argv.insert(argv.end(), checkArgs.begin(), checkArgs.end());
    return runProcess(ZELT_CHECK_PATH, argv, bundle.environment(env), workingDir);
}

// The command line that checks `target` as if the launcher were started with `args`.
Args checkArgs(const std::string& target, const Args& args, const Args& options = {"--json"}) {
    // Options come first, then the target, then "--" and the launcher's arguments only when there
    // are any: checkArgs("B", {"x"}) gives {"--json", "B", "--", "x"}, and checkArgs("B", {}) just
    // {"--json", "B"}.
    Args result = options;
    result.push_back(target);
    if (!args.empty()) {
        result.push_back("--");
        result.insert(result.end(), args.begin(), args.end());
    }
    return result;
}

// Text on standard error fails the test, and output that is not JSON is reported together with the
// raw text while an empty object is returned, so that later at() calls throw instead of reading
// fields.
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
    // A JSON null stands for an unset library path variable and becomes nullopt; a string is
    // unescaped so that it compares byte for byte with what the launcher recorded.
    return value.is_null() ? std::nullopt : std::optional(unescape(value.get<std::string>()));
}

// repeated("ab", 3) gives "ababab"; zero times gives an empty string.
std::string repeated(const std::string& text, size_t times) {
    std::string result;
    for (size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The checker writes argv with escapes for bytes that are not plain text; unescaping each element
// gives the byte strings the runtime received.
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
    // The record file is removed first, so the one recorded call counted below comes from this
    // launch and not from an earlier case on the same bundle.
    fs::remove(bundle.recordPath());
    Args launchArgv{start};
    launchArgv.insert(launchArgv.end(), args.begin(), args.end());
    const ProcessResult launched =
        runProcess(start, launchArgv, bundle.environment(env), workingDir);
    // The launcher must start even where the checker is expected to warn with status 2, since
    // warnings do not stop it.
    ASSERT_EQ(launched.exitStatus, 0) << launched.err;
    const StandinRecord record = bundle.record();
    ASSERT_EQ(record.calls.size(), 1u);

    // The checker gets the same start path, arguments, extra variables and working directory as
    // the launch.
    const ProcessResult checked = runCheck(bundle, checkArgs(start, args), env, workingDir);
    const json report = parseReport(checked);
    EXPECT_EQ(checked.exitStatus, expectedStatus) << checked.out;
    // The -1 default makes a report without a status field fail the comparison instead of
    // throwing.
    EXPECT_EQ(report.value("status", -1), expectedStatus);
    EXPECT_EQ(unescapedArgv(report), record.calls[0].args);
    EXPECT_EQ(unescapedOrNull(report.at("library_path_variable")),
              record.calls[0].libraryPathVariable);
    // The library is actually loaded in these checks, so only bundles whose library loads in this
    // build belong here.
    EXPECT_EQ(report.at("load"), "loaded");
    EXPECT_EQ(report.at("errors"), json::array());
}

TEST(ZeltCheck, DemoBundleReportsWhatItsRuntimeReceives) {
    // This fixture lends only its temporary directory, its environment and its record file to the
    // demo bundle.
    const BundleFixture scratch;
    const std::string out = scratch.tempDir() + "/demo";
    const ProcessResult made =
        runProcess(ZELT_DEMO_SCRIPT, {ZELT_DEMO_SCRIPT, ZELT_LAUNCHER_PATH, ZELT_STANDIN_PATH, out},
                   scratch.environment({"PATH=" + std::string(std::getenv("PATH"))}));
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string app = out + "/Demo.app";

    // The demo's launcher, recording into the scratch bundle's record file.
    expectCheckMatchesLaunch(scratch, app + "/Contents/MacOS/Demo", {}, {}, {}, 0);
    // Checked without arguments, the demo bundle has no warnings and uses the standard places for
    // configuration, runtime and library.
    const json report = parseReport(runCheck(scratch, {"--json", app}));
    EXPECT_EQ(report.at("warnings"), json::array());
    EXPECT_EQ(report.at("config"), app + "/Contents/app/Demo.cfg");
    EXPECT_EQ(report.at("runtime_dir"), app + "/Contents/runtime");
    EXPECT_EQ(report.at("library"), app + "/Contents/runtime/Contents/Home/lib/libxelo.dylib");
}

// Each case builds a fresh bundle, installs the default runtime, runs prepare, then compares
// launch and check through expectCheckMatchesLaunch; a null start means the fixture's launcher
// path and a null workingDir an empty one.
TEST(ZeltCheck, ArgumentVectorEqualsWhatTheRuntimeReceives) {
    // status is the checker's expected exit status: 0 when clean, 2 when it warns but the launcher
    // still starts, as with unread properties, a missing splash file or a relative runtime.
    const struct {
        const char* what;
        std::string bundleName;
        std::string config;
        Args args;
        Args env;
        int status;
        // Runs after writeConfig and installRuntime, so it can add files to, or take them away
        // from, the finished bundle.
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
        {"missing splash",
         "Root.app",
         "[Application]\napp.mainclass=M\napp.splash=$APPDIR/none.png\n",
         {},
         {},
         2},
        {"command line replaces the arguments literally",
         "Root.app",
         "[Application]\napp.mainclass=M\n[ArgOptions]\narguments=a\narguments=b\n",
         {"word", "$APPDIR"},
         {},
         0},
        {"process serial numbers dropped",
         "Root.app",
         "[Application]\napp.mainclass=M\n[ArgOptions]\narguments=from-file\n",
         {"-psn_0_12345", "a", "-PSN_1", "-psn_", "-psn", "b"},
         {},
         0},
        {"only a process serial number",
         "Root.app",
         "[Application]\napp.mainclass=M\n[ArgOptions]\narguments=from-file\n",
         {"-psn_0_1"},
         {},
         0},
        {"arguments of any bytes",
         "Root.app",
         entryPointOnly,
         {"", "two words", "quote\"d", "new\nline", "tab\there", "\xC3\xA9\xFF", "back\\x41slash",
          "\x7F\x01", "$ROOTDIR"},
         {},
         0},
        {"bundle path with blanks and non-ASCII bytes",
         "My \xC3\xA9 App.app",
         "[Application]\napp.classpath=$APPDIR/x.jar\napp.mainclass=M\n",
         {"arg"},
         {},
         0,
         [](const BundleFixture& b) { b.writeFile(b.appDir() + "/x.jar", ""); }},
        {"library search path already set",
         "Root.app",
         entryPointOnly,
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
         entryPointOnly,
         {},
         {},
         0,
         [](const BundleFixture& b) {
             // The loop has already installed the default runtime, so this case removes that
             // directory and installs one with the LibXelo variant instead.
             fs::remove_all(b.defaultRuntimeDir());
             b.installRuntime(BundleFixture::RuntimeLib::LibXelo);
         }},
        {"relative runtime directory",
         "Root.app",
         "[Application]\napp.mainclass=M\napp.runtime=rel\n",
         {},
         {},
         2,
         [](const BundleFixture& b) {
             // app.runtime=rel resolves from the current directory; the runtime sits in work/rel
             // and the case starts in work, so both find it while the checker warns, which gives
             // status 2.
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
             // bin/app links to alias, and alias goes three levels up from usr/local/bin to the
             // temporary directory holding Root.app; started from "/", each link has to be
             // resolved from its own directory for the launcher to be found.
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
        // A case's own start path and working directory win over the fixture's launcher path and
        // an empty directory.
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
    // Each entry is a launcher path through "." or ".." and the directory to start it in, next to
    // a decoy bundle.
    for (const BundleFixture::RelativeStart& start : bundle.startsBesideDecoys()) {
        SCOPED_TRACE(start.launcher + " from " + start.workingDir);
        expectCheckMatchesLaunch(bundle, start.launcher, {}, {}, start.workingDir, 0);
        const json report =
            parseReport(runCheck(bundle, {"--json", start.launcher}, {}, start.workingDir));
        // value() with an empty default turns a missing field into a mismatch instead of an
        // exception.
        EXPECT_EQ(report.value("config", ""), bundle.configPath());
        EXPECT_EQ(report.value("library", ""),
                  bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib");
        EXPECT_EQ(report.value("library_path_variable", ""), bundle.appDir());
        // argv[0] is the launcher and argv[1] its -Dzelt.app-path option, so argv[2] is the main
        // class, which must be the real bundle's.
        EXPECT_EQ(unescapedArgv(report).at(2), "Real");
    }
}

// Values of more than half the expansion bound, in the launcher and in the
// checker on the same bundle: a value's own text is not added text, however
// many macros it holds, and a runaway fails in both with the same line.
TEST(ZeltCheck, LargeValuesExpandAsInTheLauncher) {
    // own is 33 << 20 = 34603008 bytes of 'x', the bulk of every case's value.
    const std::string own(33u << 20, 'x');
    const struct {
        const char* what;
        std::string bundleName;
        // A function, so that each case builds its large value only when the loop reaches it.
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
             // The quoted value is cut after 8 + 72 = 80 bytes, the same 80 that ten 8-byte
             // "$ROOTDIR" fill in the next case. The bundle is named "$ROOTDIR.app", so each
             // expansion of $ROOTDIR brings the macro back.
             return "Macro expansion of \"$ROOTDIR" + own.substr(0, 72) +
                    "...\" does not terminate";
         },
         false},
        {"full of macro names under a bundle named after one, stopped by the added text",
         "$ROOTDIR.app", [&] { return repeated("$ROOTDIR", own.size() / 8); },
         [&](const BundleFixture&) {
             // own.size() / 8 copies of the 8-byte "$ROOTDIR" make a value as long as own.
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

        // Started with no arguments, so the runtime's last argument is the expanded value.
        const ProcessResult launched = bundle.run();
        const json report = parseReport(runCheck(bundle, {"--json", bundle.launcherPath()}));

        const std::string expected = c.expected(bundle);
        // The launcher prints nothing on standard output, whether it starts the runtime or fails.
        EXPECT_EQ(launched.out, "");
        if (c.settles) {
            EXPECT_EQ(launched.exitStatus, 0);
            EXPECT_EQ(launched.err, "");
            const StandinRecord record = bundle.record();
            ASSERT_EQ(record.calls.size(), 1u);
            const Args argv{bundle.launcherPath(), "-Dzelt.app-path=" + bundle.launcherPath(), "M",
                            expected};
            // EXPECT_TRUE on == reports only the expression on a failure, not two vectors of some
            // 33 MB each.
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
            // The one error carries the launcher's line, without its newline, under the code
            // launcher-fails.
            EXPECT_EQ(report.at("errors"),
                      json::array({{{"code", "launcher-fails"}, {"message", expected}}}));
        }
    }
}

TEST(ZeltCheck, EachLauncherFailureWithTheLaunchersMessage) {
    forEachFailure([](const FailureScenario& scenario, const BundleFixture& bundle,
                      const Provoked& failure) {
        // Scenarios that the checker does not meet are skipped here.
        if (!scenario.checkerMeetsIt) {
            return;
        }
        // Each failure is checked once as JSON and once as text, with the same arguments,
        // variables and working directory that provoked it.
        for (const bool asJson : {true, false}) {
            const ProcessResult checked =
                runCheck(bundle, checkArgs(failure.launcher, {}, asJson ? Args{"--json"} : Args{}),
                         failure.env, failure.workingDir);
            EXPECT_EQ(checked.exitStatus, 1);
            EXPECT_EQ(checked.err, "");
            // Both reports hold the message byte for byte, under escapes of their
            // own for the bytes that are not plain text.
            // Other errors of the bundle may come before the launcher's failure.
            if (asJson) {
                const json report = parseReport(checked);
                const json& errors = report.at("errors");
                ASSERT_GE(errors.size(), 1u) << errors.dump();
                const json& failed = errors.back();
                EXPECT_EQ(failed.size(), 2u);
                EXPECT_EQ(failed.at("code"), "launcher-fails");
                EXPECT_EQ(unescape(failed.at("message")), failure.reportedMessage());
                EXPECT_EQ(report.at("status"), 1);
            } else {
                // The whole text report is unescaped first, since it writes bytes that are not
                // plain text as \xHH; the failure line must be followed directly by the status
                // line.
                EXPECT_NE(unescape(checked.out)
                              .find("error[launcher-fails]: " + failure.reportedMessage() + "\nstatus: 1 "),
                          std::string::npos)
                    << checked.out;
            }
        }
    });
}

// Its failure line is checked with the others; it comes before any file is named.
TEST(ZeltCheck, RelativeStartFromADirectoryTooLongToNameFailsBeforeTheConfiguration) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    // The launcher is named relative to a working directory whose path is too long to name.
    const BundleFixture::RelativeStart start = bundle.relativeStartFromTooLongDirectory();

    const json report =
        parseReport(runCheck(bundle, {"--json", start.launcher}, {}, start.workingDir));

    EXPECT_EQ(report.at("status"), 1);
    EXPECT_EQ(report.at("errors").size(), 1u);
    // A null config shows the check stopped before any configuration file was found, with only the
    // one error.
    EXPECT_EQ(report.at("config"), nullptr);
}

// All findings of a report, whatever their severity.
json allFindings(const json& report) {
    // Errors come first, then warnings, then notes.
    json all = json::array();
    for (const char* severity : {"errors", "warnings", "notes"}) {
        for (const json& finding : report.at(severity)) {
            all.push_back(finding);
        }
    }
    return all;
}

// Each case provokes exactly one finding, on a bundle that the launcher
// starts. Configurations without an entry point ignore that error.
TEST(ZeltCheck, EveryFindingOfTheConfigurationWithItsCodeFileAndLine) {
    const struct {
        const char* what;
        std::string config;
        const char* code;
        uint64_t line;
        std::string message;  // what the finding says, in part
        std::function<void(const BundleFixture&)> prepare = nullptr;
    } cases[] = {
        {"unknown property", "[Application]\napp.mainclas=M\n", "unknown-property", 2,
         "unknown property \"app.mainclas\""},
        {"blanks around '='", "[Application]\napp.mainclass = M\n", "unknown-property", 2,
         "blanks around \"=\" belong to the name"},
        {"no '='", "[Application]\napp.mainclass M\n", "unknown-property", 2,
         "(the line holds no \"=\")"},
        {"property where the launcher does not read it", "[TovelOptions]\narguments=x\n",
         "not-read-here", 2,
         "does not read \"arguments\" in section [TovelOptions]; it reads it in [ArgOptions]"},
        {"property the launcher never reads", "[Application]\napp.memory=auto\n", "unused-property",
         2, "the launcher does not read \"app.memory\": the line has no effect"},
        {"version, which the launcher never reads", "[ArgOptions]\napp.version=3.2\n",
         "unused-property", 2, "the launcher does not read \"app.version\""},
        {"section without a reader", "[AppVornTovelOptions]\ntovel-options=-Xa\n", "not-read-here",
         2,
         "does not read \"tovel-options\" in section [AppVornTovelOptions]; it reads it in "
         "[TovelOptions]"},
        {"unknown section", "[Application]\n[application]\napp.mainclass=M\n", "unknown-section", 2,
         "unknown section [application]: the launcher ignores it and its lines; did you mean "
         "[Application]?"},
        {"section given twice",
         "[Application]\napp.mainclass=A\n\n[Application]\napp.mainclass=B\n", "section-again", 4,
         "section [Application] given again (first at line 1)"},
        {"line before the first section", "; comment\napp.mainclass=M\n[Application]\n",
         "before-first-section", 2, "line before the first section"},
        {"byte-order mark", "\xEF\xBB\xBF; comment\n[Application]\n", "before-first-section", 1,
         "byte-order mark"},
        {"CR at the line end", "[Application]\napp.mainclass=M\r\n", "cr-line-end", 2,
         "ends with a CR"},
        {"leading blank in a value", "[Application]\napp.mainclass= M\n", "value-blanks", 2,
         "value of \"app.mainclass\" has leading or trailing blanks"},
        {"trailing blank in a value", "[ArgOptions]\narguments=a \n", "value-blanks", 2,
         "value of \"arguments\" has leading or trailing blanks"},
        {"single value given twice", "[Application]\napp.mainclass=A\napp.mainclass=B\n",
         "value-again", 3,
         "\"app.mainclass\" given again (first at line 2): only the last value counts"},
        {"misspelt macro", "[ArgOptions]\narguments=.\narguments=$APPDR/b.jar\n", "unknown-macro",
         3, "\"$APPDR\" is left in the value of \"arguments\" after expansion"},
        {"unknown macro word in a later section",
         "[Application]\n[TovelOptions]\ntovel-options=-Dx=$HOME\n", "unknown-macro", 3,
         "\"$HOME\" is left in the value of \"tovel-options\""},
        {"bundle macro in braces", "[ArgOptions]\narguments=x\narguments=${APPDIR}/a\n",
         "macro-brackets", 3,
         "\"${APPDIR}\" in the value of \"arguments\" is no macro and stays as it is; write "
         "$APPDIR"},
        {"bundle macro in parentheses", "[TovelOptions]\ntovel-options=-Dd=$(ROOTDIR)\n",
         "macro-brackets", 2, "\"$(ROOTDIR)\" in the value of \"tovel-options\""},
        {"missing splash file", "[Application]\napp.mainclass=M\napp.splash=$BINDIR/s.png\n",
         "missing-splash", 3, ".app/Contents/MacOS/s.png\" not found"},
        {"relative runtime", "[Application]\napp.runtime=.\n", "relative-runtime", 2,
         "relative \"app.runtime\" \".\""},
        {"missing class path entry, in the second value",
         "[Application]\napp.classpath=$APPDIR/a.jar\napp.classpath=$APPDIR/lib:$APPDIR/b.jar\n",
         "missing-path-entry", 3, "class path entry \"",
         [](const BundleFixture& b) {
             b.writeFile(b.appDir() + "/a.jar", "");
             b.writeFile(b.appDir() + "/lib/x.jar", "");
         }},
        {"missing module path entry", "[Application]\napp.modulepath=$APPDIR/mods\n",
         "missing-path-entry", 2, "module path entry \""},
        {"two options in one value",
         "[TovelOptions]\ntovel-options=-Dt=My App\ntovel-options=-Xmx1g\t-Xss2m\n",
         "joined-options", 3,
         "the value of \"tovel-options\" holds more than one option, which the runtime receives "
         "as one argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        bundle.writeConfig(c.config);
        bundle.installRuntime();
        if (c.prepare) {
            c.prepare(bundle);
        }
        // A relative runtime directory "." is the bundle's default one from here.
        const std::string workingDir = bundle.defaultRuntimeDir();

        // --ignore no-entry-point keeps configurations without app.mainclass down to the one
        // finding each case provokes; the bundle root is the target.
        const ProcessResult checked = runCheck(
            bundle, {"--json", "--ignore", "no-entry-point", bundle.root()}, {}, workingDir);
        const json report = parseReport(checked);

        const json findings = allFindings(report);
        ASSERT_EQ(findings.size(), 1u) << findings.dump();
        const json& finding = findings[0];
        EXPECT_EQ(finding.at("code"), c.code);
        // A finding that is a note leaves the status at 0 with no warnings; otherwise it is the
        // one warning and the status is 2, so no case here provokes an error.
        const int status = report.at("notes").empty() ? 2 : 0;
        EXPECT_EQ(report.at("warnings").size(), status == 2 ? 1u : 0u);
        EXPECT_EQ(checked.exitStatus, status);
        EXPECT_EQ(report.at("status"), status);
        EXPECT_EQ(finding.at("file"), bundle.configPath());
        EXPECT_EQ(finding.at("line"), c.line);
        // The message need only contain the case's fragment.
        EXPECT_NE(finding.at("message").get<std::string>().find(c.message), std::string::npos)
            << finding.at("message");
        // The launcher accepts all of it.
        EXPECT_EQ(bundle.run({}, {}, workingDir).exitStatus, 0);
    }
}

// Only the last value of a single-valued property counts: a finding on it
// names that value's line, not the first one's.
TEST(ZeltCheck, LastOfTwoValuesIsWarnedAtItsLine) {
    const BundleFixture bundle;
    bundle.writeConfig(
        "[Application]\napp.mainclass=M\napp.runtime=/opt/rt\napp.runtime=runtime\n"
        "app.splash=$APPDIR/s.png\napp.splash=$APPDIR/none.png\n");
    bundle.installRuntime();
    bundle.writeFile(bundle.appDir() + "/s.png", "");
    // The relative runtime directory is the bundle's from here.
    const std::string workingDir = bundle.root() + "/Contents";

    // Ignoring value-again leaves only the warnings on the values that count.
    const json report = parseReport(
        runCheck(bundle, {"--json", "--ignore", "value-again", bundle.root()}, {}, workingDir));

    const std::string config = bundle.configPath();
    EXPECT_EQ(report.at("warnings"),
              json::array({{{"code", "missing-splash"},
                            {"message", "Splash property ignored. File \"" + bundle.appDir() +
                                            "/none.png\" not found"},
                            {"file", config},
                            {"line", 6}},
                           {{"code", "relative-runtime"},
                            {"message",
                             "relative \"app.runtime\" \"runtime\": the runtime is looked for "
                             "from the current directory, not the bundle"},
                            {"file", config},
                            {"line", 4}}}));
    // Started from Contents, the launcher finds "runtime" there and starts.
    EXPECT_EQ(bundle.run({}, {}, workingDir).exitStatus, 0);
}

TEST(ZeltCheck, WarningsOfTheFileComeAlsoWhenTheLaunchFails) {
    const BundleFixture bundle;
    bundle.writeConfig("[Application]\napp.runtime=rt\n[Aplication]\n");

    const json report = parseReport(runCheck(bundle, {"--json", bundle.root()}));

    // Status 1 with library null: the launch failed before a library was found, while runtime_dir
    // still shows the configured value.
    EXPECT_EQ(report.at("status"), 1);
    EXPECT_EQ(report.at("runtime_dir"), "rt");
    EXPECT_EQ(report.at("library"), nullptr);
    ASSERT_EQ(report.at("warnings").size(), 2u);
    EXPECT_EQ(report.at("warnings")[0].at("line"), 3);
    EXPECT_EQ(report.at("warnings")[1].at("line"), 2);
}

TEST(ZeltCheck, TextReportShowsEachFieldAndEscapesBytes) {
    const BundleFixture bundle;
    // The second main class draws one value-again warning, giving status 2, and N, the last value,
    // becomes argv[2].
    bundle.writeConfig("[Application]\napp.mainclass=M\napp.mainclass=N\n");
    bundle.installRuntime();
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";

    const ProcessResult checked =
        runCheck(bundle, checkArgs(bundle.launcherPath(), {"\xC3\xA9\\", "a\tb"}, {}));
    // The launcher and the stand-in are built alike.
    const std::string architectures =
        "architectures: " + buildArchitecture() + " (" + buildFormat() + ")\n";

    EXPECT_EQ(checked.exitStatus, 2);
    EXPECT_EQ(checked.err, "");
    // The text report escapes a backslash as \x5C and a tab as \x09, and keeps the valid
    // multi-byte sequence as it is.
    EXPECT_EQ(checked.out,
              "launcher_version: " + std::string(zeltVersion) + "\nlauncher_" + architectures +
                  "config: " + bundle.configPath() + "\n" +
                  "runtime_dir: " + bundle.defaultRuntimeDir() + "\n" + "library: " + lib + "\n" +
                  "library_" + architectures +
                  "library_path_variable: " + bundle.appDir() + "\n" + "argv: 5\n" + "  [0] " +
                  bundle.launcherPath() + "\n" + "  [1] -Dzelt.app-path=" + bundle.launcherPath() +
                  "\n" + "  [2] N\n" + "  [3] \xC3\xA9\\x5C\n" + "  [4] a\\x09b\n" +
                  "load: loaded\n" + "warning[value-again]: " + bundle.configPath() +
                  ":3: \"app.mainclass\" given again (first at " +
                  "line 2): only the last value counts\n" +
                  "status: 2 (the launcher would start the runtime, but see the warnings)\n");
}

TEST(ZeltCheck, JsonKeepsValidUtf8AndEscapesTheRest) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();

    // A valid sequence, a lone 0xFF byte, a text that looks like an escape, and a quote with a
    // newline.
    const ProcessResult checked =
        runCheck(bundle, checkArgs(bundle.root(), {"\xC3\xA9", "\xFF", "\\x41", "\"\n"}));

    const json report = parseReport(checked);
    EXPECT_EQ(checked.exitStatus, 0);
    const json& argv = report.at("argv");
    // Launcher, -Dzelt.app-path and M come first, so the four arguments are at indexes 3 to 6.
    ASSERT_EQ(argv.size(), 7u);
    EXPECT_EQ(argv[3], "\xC3\xA9");
    EXPECT_EQ(argv[4], "\\xFF");
    // The backslash is escaped as \x5C, so unescape cannot take "\x41" for the byte it would name.
    EXPECT_EQ(argv[5], "\\x5Cx41");
    // JSON escapes the quote and the newline itself, so they need no \x escape of the checker's.
    EXPECT_EQ(argv[6], "\"\n");
    EXPECT_EQ(report.at("config"), bundle.configPath());
    EXPECT_EQ(report.at("warnings"), json::array());
}

// The first bytes of the file at `path`.
std::string headOfFile(const std::string& path, std::size_t bytes) {
    // A shorter file yields fewer bytes: gcount gives how many were read and the string is cut to
    // that.
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

TEST(ZeltCheck, NoLoadSkipsALibraryThatDoesNotLoad) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    // Its header is the stand-in's, of this build's format and processor.
    bundle.writeFile(lib, headOfFile(ZELT_STANDIN_PATH, 64) + "not a library\n");

    // With --no-load the library is only looked at, not loaded, so status 0 and the library's
    // path.
    const ProcessResult skipped = runCheck(bundle, {"--json", "--no-load", bundle.root()});
    const json report = parseReport(skipped);
    EXPECT_EQ(skipped.exitStatus, 0);
    EXPECT_EQ(report.at("load"), "skipped");
    EXPECT_EQ(report.at("library"), lib);
    EXPECT_EQ(report.at("errors"), json::array());

    const ProcessResult loaded = runCheck(bundle, {"--no-load", bundle.root()});
    EXPECT_NE(loaded.out.find("\nload: skipped\n"), std::string::npos) << loaded.out;
    // Without --no-load the library fails to load: status 1 and load null.
    const json failed = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(failed.at("status"), 1);
    EXPECT_EQ(failed.at("load"), nullptr);
}

// Bundles for macOS are often assembled on Linux, where only --no-load runs:
// the files' headers alone show a library that the launcher cannot load.
TEST(ZeltCheck, NoLoadReportsALibraryOfAnotherArchitecture) {
    // The launcher and library files are crafted headers, not programs, so only --no-load is run
    // on them.
    const struct {
        const char* what;
        std::string launcher;
        std::string library;
        std::vector<std::string> launcherArchitectures;
        std::vector<std::string> libraryArchitectures;
        std::string launcherLine;
        std::string libraryLine;
        const char* code;
        std::string error;  // after the library's path
    } cases[] = {
        {"an x86_64 library beside an arm64 launcher", machOHeader(machOArm64),
         machOHeader(machOX86_64, machOSubtypeX86All), {"arm64"}, {"x86_64"},
         "launcher_architectures: arm64 (Mach-O)", "library_architectures: x86_64 (Mach-O)",
         "missing-architecture", " holds no code for arm64, which the launcher runs as; it holds x86_64"},
        {"a thin library beside a universal launcher",
         universalHeader({{machOX86_64, 3, 0x1000, 0x10}, {machOArm64, 0, 0x2000, 0x10}}) +
             std::string(0x2000, '\0'),
         machOHeader(machOArm64), {"x86_64", "arm64"}, {"arm64"},
         "launcher_architectures: x86_64, arm64 (Mach-O universal)",
         "library_architectures: arm64 (Mach-O)", "missing-architecture",
         " holds no code for x86_64, which the launcher runs as; it holds arm64"},
        {"an ELF launcher beside a Mach-O library", elfHeader(elfMachineAarch64),
         machOHeader(machOArm64), {"arm64"}, {"arm64"}, "launcher_architectures: arm64 (ELF)",
         "library_architectures: arm64 (Mach-O)", "formats-differ",
         " is a Mach-O file, the launcher an ELF file: the launcher cannot load it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BundleFixture bundle;
        bundle.writeConfig(entryPointOnly);
        const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
        // The crafted launcher names this checker's version, as a real one does.
        bundle.writeFile(bundle.launcherPath(), c.launcher + ZELT_LAUNCHER_VERSION_PREFIX +
                                                    std::string(zeltVersion) + '\0');
        // The library file is the crafted header alone.
        bundle.writeFile(lib, c.library);

        const ProcessResult text = runCheck(bundle, {"--no-load", bundle.root()});
        EXPECT_EQ(text.exitStatus, 1);
        EXPECT_EQ(text.err, "");
        // The version line comes directly before the launcher's architectures line.
        EXPECT_NE(text.out.find("launcher_version: " + std::string(zeltVersion) + "\n" +
                                c.launcherLine + "\n"),
                  std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("library: " + lib + "\n" + c.libraryLine + "\n"),
                  std::string::npos)
            << text.out;
        // The error follows "load: skipped" and is followed directly by the status line.
        EXPECT_NE(text.out.find("load: skipped\nerror[" + std::string(c.code) + "]: " + lib +
                                c.error + "\nstatus: 1 (the application cannot start)\n"),
                  std::string::npos)
            << text.out;

        const json report = parseReport(runCheck(bundle, {"--json", "--no-load", bundle.root()}));
        // The architecture lists compare with the expected vectors as JSON arrays.
        EXPECT_EQ(report.at("launcher_architectures"), c.launcherArchitectures);
        EXPECT_EQ(report.at("library_architectures"), c.libraryArchitectures);
        EXPECT_EQ(report.at("errors"),
                  json::array({{{"code", c.code}, {"message", lib + c.error}}}));
        EXPECT_EQ(report.at("status"), 1);
    }
}

// The real launcher beside a library for another processor: the stand-in
// whose header names RISC-V.
TEST(ZeltCheck, ArchitecturesOfTheRealLauncherAndLibrary) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";

    // With the build's real files, launcher and library list the same single architecture, which
    // is kept as own.
    const json good = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(good.at("status"), 0);
    ASSERT_EQ(good.at("launcher_architectures").size(), 1u);
    EXPECT_EQ(good.at("library_architectures"), good.at("launcher_architectures"));
    const std::string own = good.at("launcher_architectures")[0];

    std::string header = headOfFile(lib, 64);
    if (header.substr(0, 4) != "\x7F" "ELF") {
        GTEST_SKIP() << "the stand-in of this build is no ELF file";
    }
    // ELF keeps e_machine in bytes 18 and 19 and the byte order in byte 5, where 2 means
    // big-endian; that flag goes to numberBytes with RISC-V's machine number.
    bundle.writeFile(lib, header.replace(18, 2, numberBytes(elfMachineRiscV, 2, header[5] == 2)));
    // --no-load keeps the patched file from being loaded.
    const json other = parseReport(runCheck(bundle, {"--json", "--no-load", bundle.root()}));
    EXPECT_EQ(other.at("library_architectures"), json::array({"riscv64"}));
    EXPECT_EQ(other.at("errors"),
              json::array({{{"code", "missing-architecture"},
                            {"message", lib + " holds no code for " + own +
                                            ", which the launcher runs as; it holds riscv64"}}}));
}

// A FIFO would hold the loader, or the launcher's own search, forever: it
// fails at once, also where nothing is loaded.
TEST(ZeltCheck, RuntimeLibraryThatIsAFifoFailsWithOrWithoutLoading) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    const std::string lib = bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib";
    fs::create_directories(fs::path(lib).parent_path());
    // A FIFO in the library's place; mkfifo must succeed for the test to mean anything.
    ASSERT_EQ(mkfifo(lib.c_str(), 0644), 0);

    // Once loading and once with --no-load, the result is the same error.
    for (const Args& options : {Args{"--json"}, Args{"--json", "--no-load"}}) {
        const json report = parseReport(runCheck(bundle, checkArgs(bundle.root(), {}, options)));
        EXPECT_EQ(report.at("status"), 1);
        EXPECT_EQ(report.at("load"), nullptr);
        EXPECT_EQ(
            report.at("errors"),
            json::array({{{"code", "launcher-fails"},
                          {"message", "ZARN library \"" + lib + "\" is not a regular file"}}}));
    }
}

// Replaces every occurrence of `from` in the file at `path` by `to`, of the
// same length. (Debug information may hold a copy of a constant.)
void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    // Equal lengths keep every later offset in the executable where it was.
    ASSERT_EQ(from.size(), to.size());
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    // The search resumes after each replacement, so text inside `to` is never matched again.
    for (; at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
    }
    // The file is truncated and written whole again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ZeltCheck, ReportsTheLaunchersVersionFromItsFile) {
    const std::string own = zeltVersion;
    const std::string prefix = ZELT_LAUNCHER_VERSION_PREFIX;
    const std::string ownText = prefix + own + '\0';
    std::string older = own;
    // Each digit becomes 0, so the text keeps its length; ASSERT_NE stops the test when the
    // version has no digits other than 0.
    std::replace_if(older.begin(), older.end(), ::isdigit, '0');
    ASSERT_NE(older, own);
    // text replaces this build's version text in the launcher file; version is what the report
    // must give, or nullopt for a null.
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
        bundle.writeConfig(entryPointOnly);
        bundle.installRuntime();
        replaceInFile(bundle.launcherPath(), ownText, c.text);
        // Still a launcher, whatever it says of its version.
        ASSERT_EQ(bundle.run().exitStatus, 0);

        const ProcessResult checked = runCheck(bundle, {"--json", bundle.root()});
        const json report = parseReport(checked);
        // Only this build's own version gives status 0; an older one, or none, draws the one
        // warning and status 2.
        const int status = c.version == own ? 0 : 2;
        EXPECT_EQ(checked.exitStatus, status);
        EXPECT_EQ(report.at("launcher_version"), c.version ? json(*c.version) : json(nullptr));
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
        const std::string firstLine =
            c.version ? "launcher_version: " + *c.version + "\n" : "launcher_architectures: ";
        // rfind(text, 0) == 0 holds only when the output starts with that line.
        EXPECT_EQ(text.rfind(firstLine, 0), 0u) << text;
    }

    // --version needs no bundle, and an empty fixture is enough.
    const ProcessResult version = runCheck(BundleFixture(), {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "zelt-check " + own + "\n");
    EXPECT_EQ(version.err, "");
}

// Makes a regular file in the bundle's Contents/MacOS, executable or not.
void addMacOSFile(const BundleFixture& bundle, const std::string& name, bool executable) {
    // The file is empty; only the owner's execute bit is added.
    const std::string path = bundle.root() + "/Contents/MacOS/" + name;
    bundle.writeFile(path, "");
    if (executable) {
        fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    }
}

// The checker picks the launcher in Contents/MacOS by the configuration of the same name in the
// app directory.
TEST(ZeltCheck, BundleDirectoryStandsForTheFileWithAConfiguration) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    const std::string macOS = bundle.root() + "/Contents/MacOS";
    const std::string appDir = bundle.appDir();
    // Neither a plain file, a helper program without a configuration nor a
    // directory is the launcher.
    addMacOSFile(bundle, "Info.txt", false);
    addMacOSFile(bundle, "helper", true);
    fs::create_directories(macOS + "/Resources");
    // A directory with every permission bit, execute included, is still no launcher.
    fs::permissions(macOS + "/Resources", fs::perms::all);
    const json found = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(found.at("status"), 0) << found.dump();
    // The found launcher is the fixture's, named "app" in the messages below.
    EXPECT_EQ(found.at("argv")[0], bundle.launcherPath());
    // A configuration that exists is no case mistake, whatever else is there.
    bundle.writeFile(appDir + "/APP.cfg", "");
    EXPECT_EQ(runCheck(bundle, {bundle.root()}).exitStatus, 0);
    fs::remove(appDir + "/APP.cfg");

    // A second file with a configuration: both are named.
    bundle.writeFile(appDir + "/helper.cfg", entryPointOnly);
    // With helper.cfg, helper also has a configuration, so the checker stops with both names on
    // standard error and nothing on standard output.
    const ProcessResult two = runCheck(bundle, {bundle.root()});
    EXPECT_EQ(two.exitStatus, 1);
    EXPECT_EQ(two.out, "");
    EXPECT_EQ(two.err, "zelt-check: " + macOS + " holds 2 files with a configuration in " + appDir +
                           ", not one launcher: app, helper\n");

    // No file with a configuration but one under another case: that file is
    // the launcher, and its check names the configuration found.
    fs::remove(appDir + "/helper.cfg");
    // With app.cfg renamed to App.cfg, no file has its configuration under the exact name.
    fs::rename(bundle.configPath(), appDir + "/App.cfg");
    const json otherCase = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(otherCase.at("status"), 1);
    // The error points at the configuration's expected path, not at App.cfg, and the launcher's
    // own failure comes second.
    const json caseError = {{"code", "config-case"},
                            {"message",
                             "the configuration is missing, but \"App.cfg\" differs from its name "
                             "only in case, which a case-sensitive volume does not ignore"},
                            {"file", bundle.configPath()}};
    const json& errors = otherCase.at("errors");
    ASSERT_EQ(errors.size(), 2u) << errors.dump();
    EXPECT_EQ(errors[0], caseError);
    EXPECT_EQ(errors[1].at("code"), "launcher-fails");
    // argv is null because the launch fails.
    EXPECT_EQ(otherCase.at("argv"), nullptr);

    // None at all: the one executable file is the launcher, whose check says
    // what is missing; with two the checker cannot tell.
    fs::remove(appDir + "/App.cfg");
    // No configuration at all and two executable files; Info.txt has no execute bit and is not
    // counted.
    const ProcessResult none = runCheck(bundle, {bundle.root()});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "zelt-check: " + macOS + " holds no file with a configuration in " +
                            appDir + ", and 2 executable files: app, helper\n");
    // With helper gone, app is the one executable and is taken as the launcher, whose check fails
    // for the missing configuration.
    fs::remove(macOS + "/helper");
    const json alone = parseReport(runCheck(bundle, {"--json", bundle.root()}));
    EXPECT_EQ(alone.at("config"), bundle.configPath());
    ASSERT_EQ(alone.at("errors").size(), 1u) << alone.dump();
    EXPECT_EQ(alone.at("errors")[0].at("code"), "launcher-fails");
    // With the launcher removed too, the count of executable files is 0.
    fs::remove(bundle.launcherPath());
    EXPECT_EQ(runCheck(bundle, {bundle.root()}).err, "zelt-check: " + macOS +
                                                         " holds no file with a configuration in " +
                                                         appDir + ", and 0 executable files\n");
}

// The Finder cannot start a launcher without its execute bit, found by the
// bundle or named by its path.
TEST(ZeltCheck, LauncherWithoutExecutePermissionIsAnError) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    // All three execute bits are removed.
    fs::permissions(bundle.launcherPath(),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    for (const std::string& target : {bundle.root(), bundle.launcherPath()}) {
        SCOPED_TRACE(target);
        const ProcessResult checked = runCheck(bundle, {target});
        EXPECT_EQ(checked.exitStatus, 1);
        EXPECT_NE(checked.out.find("\nerror[not-executable]: " + bundle.launcherPath() +
                                   ": the launcher has no execute permission: the application "
                                   "cannot be started\nstatus: 1 (the application cannot start)\n"),
                  std::string::npos)
            << checked.out;
    }
    // The others' execute bit alone is enough for the check to pass.
    fs::permissions(bundle.launcherPath(), fs::perms::others_exec, fs::perm_options::add);
    EXPECT_EQ(runCheck(bundle, {bundle.root()}).exitStatus, 0);
}

// Every byte of a text report and of the checker's own lines is printable
// ASCII, and JSON escapes every control character, C1 ones included: no
// output of the checker acts on a terminal.
void expectTerminalSafe(const std::string& output) {
    // Only a newline and bytes from 0x20 up pass, except 0x7F and a 0xC2 followed by a byte of at
    // most 0x9F, the pair that UTF-8 uses for C1 controls.
    for (size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        const bool c1 = byte == 0xC2 && i + 1 < output.size() &&
                        static_cast<unsigned char>(output[i + 1]) <= 0x9F;
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && !c1))
            << "byte " << i << " of:\n"
            << output;
    }
}

const std::string usage =
    "usage: zelt-check [--json] [--no-load] [--ignore CODE[,CODE...]] BUNDLE [-- ARG...]";

// Bad usage says what was wrong, then the usage.
TEST(ZeltCheck, BadUsageSaysWhatWasWrong) {
    const BundleFixture bundle;
    // what is the message expected before the usage line.
    const struct {
        Args args;
        std::string what;
    } cases[] = {
        {{}, "no BUNDLE given"},
        {{"--", bundle.root()}, "no BUNDLE given"},
        {{"--verbose", bundle.root()}, "unknown option \"--verbose\""},
        {{bundle.root(), "-"}, "unknown option \"-\""},
        {{bundle.root(), "arg"}, "a second BUNDLE \"arg\": the launcher's arguments follow \"--\""},
        {{bundle.root(), "arg", "--", "--json"},
         "a second BUNDLE \"arg\": the launcher's arguments follow \"--\""},
        {{bundle.root(), "--ignore"}, "--ignore needs a CODE"},
        {{"--ignore", "value-nul,valu-again", bundle.root()},
         "--ignore: unknown code \"valu-again\""},
        {{"--ignore", "", bundle.root()}, "--ignore: unknown code \"\""},
        {{"--ignore", "value-nul,", bundle.root()}, "--ignore: unknown code \"\""},
        {{"--ignore", "\x1B[2J", bundle.root()}, "--ignore: unknown code \"\\x1B[2J\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult result = runCheck(bundle, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        // Standard output stays empty; standard error holds the message, then the usage line.
        EXPECT_EQ(result.err, "zelt-check: " + c.what + "\n" + usage + "\n");
    }
    // A bundle that does not exist is no usage error, so no usage line follows.
    const ProcessResult missing = runCheck(bundle, {bundle.tempDir() + "/None.app"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err,
              "zelt-check: " + bundle.tempDir() + "/None.app: no such bundle or launcher\n");
}

// The help names every option the usage names, the statuses and the manual.
TEST(ZeltCheck, HelpDescribesOptionsStatusesAndCodes) {
    const ProcessResult help = runCheck(BundleFixture(), {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    // The help starts with the usage line and a second one for -h, --help and --version.
    EXPECT_EQ(help.out.rfind(usage + "\n       zelt-check -h | --help | --version\n", 0), 0u)
        << help.out;
    // Each option, each of the statuses 0, 1 and 2, and the manual's file name must appear.
    for (const char* text :
         {"\n  --json ", "\n  --no-load ", "\n  --ignore CODE[,CODE...] ", "\n  -h, --help ",
          "\n  --version ", "\n  -- ARG...", "\n  0  ", "\n  1  ", "\n  2  ", "zelt-check.md"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
}

// --json, --no-load and --ignore count wherever they stand before "--", and
// after it are the launcher's arguments.
TEST(ZeltCheck, OptionsCountWhereverTheyStandBeforeTheArguments) {
    const BundleFixture bundle;
    // app.memory draws one note, and the library that follows does not load, so every order needs
    // --no-load to reach status 0.
    bundle.writeConfig("[Application]\napp.mainclass=M\napp.memory=1g\n");
    // A library of this build's format and processor that does not load.
    bundle.writeFile(bundle.defaultRuntimeDir() + "/Contents/Home/lib/libxelo.dylib",
                     headOfFile(ZELT_STANDIN_PATH, 64) + "not a library\n");
    const Args orders[] = {
        {"--json", "--no-load", bundle.root()},
        {bundle.root(), "--no-load", "--json"},
        {"--no-load", bundle.root(), "--json", "--", "--json"},
    };
    for (const Args& args : orders) {
        const ProcessResult checked = runCheck(bundle, args);
        EXPECT_EQ(checked.exitStatus, 0) << checked.out;
        const json report = parseReport(checked);
        EXPECT_EQ(report.at("load"), "skipped");
        // Only the third order has 5 arguments, where the "--json" after "--" goes to the launcher
        // and ends argv; in the others argv ends with the main class M.
        const bool passed = args.size() == 5;
        EXPECT_EQ(report.at("argv").back(), passed ? json("--json") : json("M"));
        EXPECT_EQ(report.at("notes").size(), 1u);
    }
    // --ignore placed after the bundle still counts, and the note is gone.
    const json ignored = parseReport(
        runCheck(bundle, {"--no-load", bundle.root(), "--ignore", "unused-property", "--json"}));
    EXPECT_EQ(ignored.at("notes"), json::array());
}

TEST(ZeltCheck, IgnoredCodesLeaveTheReportAndTheStatus) {
    // With no main class the configuration has one error; a.jar and b.jar are missing and the
    // options are joined, three warnings; app.version is never read, one note.
    const BundleFixture bundle;
    // An error, two kinds of warning and a note.
    bundle.writeConfig(
        "[Application]\napp.classpath=$APPDIR/a.jar\napp.classpath=$APPDIR/b.jar\n"
        "app.version=2\n[TovelOptions]\ntovel-options=-Xa -Xb\n");
    bundle.installRuntime();
    // Any error gives status 1, else any warning 2, else 0: ignoring no-entry-point turns 1 into
    // 2, and dropping all warnings as well gives 0 with the note left.
    const struct {
        Args ignore;
        int status;
        std::vector<size_t> counts;  // errors, warnings, notes
    } cases[] = {
        {{}, 1, {1, 3, 1}},
        {{"--ignore", "no-entry-point"}, 2, {0, 3, 1}},
        {{"--ignore", "no-entry-point,missing-path-entry"}, 2, {0, 1, 1}},
        {{"--ignore", "no-entry-point", "--ignore", "missing-path-entry,joined-options"},
         0,
         {0, 0, 1}},
        {{"--ignore", "unused-property,joined-options,missing-path-entry"}, 1, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ignore));
        Args args = c.ignore;
        // --json and the bundle are appended after the --ignore options.
        args.insert(args.end(), {"--json", bundle.root()});
        const ProcessResult checked = runCheck(bundle, args);
        const json report = parseReport(checked);
        EXPECT_EQ(checked.exitStatus, c.status);
        EXPECT_EQ(report.at("status"), c.status);
        EXPECT_EQ(report.at("errors").size(), c.counts[0]) << report.dump();
        EXPECT_EQ(report.at("warnings").size(), c.counts[1]) << report.dump();
        EXPECT_EQ(report.at("notes").size(), c.counts[2]) << report.dump();
        // end() - 2 is "--json", so the same arguments without it give the text report.
        args.erase(args.end() - 2);
        const std::string text = runCheck(bundle, args).out;
        EXPECT_NE(text.find("\nstatus: " + std::to_string(c.status) + " ("), std::string::npos)
            << text;
        for (const std::string& ignored : c.ignore) {
            // An ignored code appears in neither the JSON nor the text output.
            EXPECT_EQ(checked.out.find("\"code\":\"" + ignored + "\""), std::string::npos);
            EXPECT_EQ(text.find("[" + ignored + "]"), std::string::npos) << text;
        }
    }
}

TEST(ZeltCheck, JsonOnEveryExitUnderJson) {
    const BundleFixture bundle;
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    // A path that does not exist.
    const std::string none = bundle.tempDir() + "/None.app";
    // Neither is a launcher: a FIFO would keep its reader waiting, /dev/zero never ends.
    const std::string fifo = bundle.tempDir() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
    const std::string two = bundle.tempDir() + "/Two.app";
    const std::string twoDir = two + "/Contents/MacOS";
    // Two.app has two files in Contents/MacOS, each with a configuration, so no single launcher
    // can be chosen.
    for (const char* name : {"a", "b"}) {
        bundle.writeFile(twoDir + "/" + name, "");
        bundle.writeFile(two + "/Contents/app/" + name + ".cfg", "");
    }
    const std::string badUsage = "; " + usage;
    const struct {
        Args args;
        std::string code;
        std::string message;
    } cases[] = {
        {{"--json"}, "usage", "no BUNDLE given" + badUsage},
        {{"--json", "--verbose", bundle.root()},
         "usage",
         "unknown option \"--verbose\"" + badUsage},
        {{"--json", bundle.root(), "arg"},
         "usage",
         "a second BUNDLE \"arg\": the launcher's arguments follow \"--\"" + badUsage},
        {{bundle.root(), "--ignore", "none", "--json"},
         "usage",
         "--ignore: unknown code \"none\"" + badUsage},
        {{"--no-load", "--json", none}, "no-launcher", none + ": no such bundle or launcher"},
        {{"--json", fifo}, "no-launcher", fifo + ": no such bundle or launcher"},
        {{"--json", "/dev/zero"}, "no-launcher", "/dev/zero: no such bundle or launcher"},
        {{two, "--json"},
         "two-launchers",
         twoDir + " holds 2 files with a configuration in " + two +
             "/Contents/app, not one launcher: a, b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult result = runCheck(bundle, c.args);
        EXPECT_EQ(result.exitStatus, 1);
        // Usage errors are not checked on standard error here; the others there carry the same
        // message after "zelt-check: ".
        if (c.code != "usage") {
            EXPECT_EQ(result.err, "zelt-check: " + c.message + "\n");
        }
        // json::parse throws when the output is not JSON, which fails the test.
        const json report = json::parse(result.out);
        EXPECT_EQ(report.at("status"), 1);
        EXPECT_EQ(report.at("errors"), json::array({{{"code", c.code}, {"message", c.message}}}));
        EXPECT_EQ(report.at("warnings"), json::array());
        EXPECT_EQ(report.at("notes"), json::array());
        // Every field about the bundle is null when the check never reached it.
        for (const char* field :
             {"config", "runtime_dir", "library", "library_path_variable", "argv", "load"}) {
            EXPECT_EQ(report.at(field), nullptr) << field;
        }
    }
}

TEST(ZeltCheck, PathsAndNamesReachNoTerminalUnescaped) {
    // The bundle's name holds an ESC byte and a newline.
    const BundleFixture bundle("Home\x1B[2J\n.app");
    bundle.writeConfig(entryPointOnly);
    bundle.installRuntime();
    // ESC is written as \x1B and the newline as \x0A.
    const std::string escapedRoot = bundle.tempDir() + "/Home\\x1B[2J\\x0A.app";

    // The argument holds a 0xC2 0x9B pair, which expectTerminalSafe counts as C1, and a 0x7F byte.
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
    // Parsed back, the argument has its bytes unchanged.
    EXPECT_EQ(parseReport(asJson).at("argv").back(),
              "\xC2\x9B"
              "1m\x7F");

    // The checker's own lines: a missing bundle, and the names in Contents/MacOS.
    const std::string missing = bundle.root() + "/\x1B]0;title\x07";
    // A missing path with control bytes is escaped on standard error too.
    const ProcessResult notFound = runCheck(bundle, {missing});
    expectTerminalSafe(notFound.err);
    EXPECT_EQ(notFound.err,
              "zelt-check: " + escapedRoot + "/\\x1B]0;title\\x07: no such bundle or launcher\n");
    const std::string macOS = bundle.root() + "/Contents/MacOS";
    // A file named with a newline and its configuration make two launchers, whose names are listed
    // escaped.
    bundle.writeFile(macOS + "/new\nline", "");
    bundle.writeFile(bundle.appDir() + "/new\nline.cfg", "");
    const ProcessResult two = runCheck(bundle, {bundle.root()});
    expectTerminalSafe(two.err);
    const std::string holds = " holds 2 files with a configuration in ";
    EXPECT_EQ(two.err, "zelt-check: " + escapedRoot + "/Contents/MacOS" + holds + escapedRoot +
                           "/Contents/app, not one launcher: app, new\\x0Aline\n");
    const json failed = json::parse(runCheck(bundle, {"--json", bundle.root()}).out);
    // Unescaped, the JSON message holds the raw paths and the newline.
    EXPECT_EQ(unescape(failed.at("errors")[0].at("message").get<std::string>()),
              macOS + holds + bundle.appDir() + ", not one launcher: app, new\nline");
}

// The checker's options that leave out the findings of a configuration
// without an entry point or with missing path entries.
const Args ignoreEntryAndPaths{"--ignore", "no-entry-point,missing-path-entry"};

// Checks, as JSON, a bundle of `config` that the launcher starts and the
// checker warns about.
ProcessResult checkWarnedBundle(const BundleFixture& bundle, const std::string& config) {
    // The launcher must start and the checker must end with status 2, so every bundle here is
    // warned about yet starts.
    bundle.writeConfig(config);
    bundle.installRuntime();
    EXPECT_EQ(bundle.run().exitStatus, 0);
    Args args = ignoreEntryAndPaths;
    args.insert(args.end(), {"--json", bundle.root()});
    const ProcessResult checked = runCheck(bundle, args);
    EXPECT_EQ(checked.exitStatus, 2);
    return checked;
}

TEST(ZeltCheck, WarningsOfOneKindBeyondTheFirstTenAreCounted) {
    using namespace std::string_literals;
    // Ten warnings of a kind are shown and an eleventh counts the rest: 25 unknown properties
    // leave 15, 12 CR ends 2, 11 sections 1, 30 NUL values 20, and 100000 "$a" words 99990.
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
        // The report stays under twice the configuration plus 4096 bytes, since warnings past ten
        // are only counted.
        EXPECT_LT(checked.out.size(), 2 * c.config.size() + 4096);
        const json warnings = parseReport(checked).at("warnings");
        ASSERT_EQ(warnings.size(), 11u) << warnings.dump();
        for (size_t i = 0; i < 10; ++i) {
            // The ten shown warnings each name a line from 1 up.
            EXPECT_GT(warnings[i].at("line"), 0) << warnings[i];
        }
        // The counting warning has the first warning's code and the file but no line.
        EXPECT_EQ(warnings[10], json({{"code", warnings[0].at("code")},
                                      {"message", c.counted},
                                      {"file", bundle.configPath()}}));

        Args args = ignoreEntryAndPaths;
        args.push_back(bundle.root());
        const ProcessResult text = runCheck(bundle, args);
        // In the text report the counting line ends with the file and the message, directly before
        // the status.
        EXPECT_NE(text.out.find("]: " + bundle.configPath() + ": " + c.counted + "\nstatus: 2"),
                  std::string::npos)
            << text.out;
    }
}

TEST(ZeltCheck, BundlePathHoldingAColonIsWarnedAbout) {
    // "My:Apps/Notes.app" puts the bundle in a directory named with the colon.
    for (const std::string name : {"My:Apps/Notes.app", "a::b.app"}) {
        SCOPED_TRACE(name);
        const BundleFixture bundle(name);
        bundle.writeConfig("[Application]\napp.mainclass=M\napp.classpath=$APPDIR/a.jar\n");
        bundle.installRuntime();
        // The runtime receives a class path that it splits at the ":".
        expectCheckMatchesLaunch(bundle, bundle.launcherPath(), {}, {}, {}, 2);

        // The runtime then misses the class path's entries.
        const json report = parseReport(
            runCheck(bundle, {"--json", "--ignore", "missing-path-entry", bundle.root()}));
        // missing-path-entry is ignored because a.jar does not exist; argv[1] and argv[2] hold the
        // class path option and the path with its colon.
        EXPECT_EQ(report.at("argv")[1], "-classpath");
        EXPECT_EQ(report.at("argv")[2], bundle.appDir() + "/a.jar");
        const std::string message =
            "the bundle's path holds a \":\", which separates the entries of path lists: the "
            "runtime's class and module paths split there, and DYLD_LIBRARY_PATH cannot list \"" +
            bundle.appDir() + "\"";
        EXPECT_EQ(report.at("warnings"),
                  json::array({{{"code", "colon-in-bundle-path"}, {"message", message}}}));
        const ProcessResult text = runCheck(bundle, {bundle.root()});
        EXPECT_EQ(text.exitStatus, 2);
        EXPECT_NE(text.out.find("\nwarning[colon-in-bundle-path]: " + message + "\n"),
                  std::string::npos)
            << text.out;
    }
}

// Where the launcher reads the property or not, the warning names the line
// of the value, among the other warnings of that line.
TEST(ZeltCheck, ValueHoldingANulIsWarnedAboutInAnyKnownProperty) {
    using namespace std::string_literals;
    // warnings counts every finding on that line; the cases with 2 also have the finding for an
    // unread property or a property in another section.
    const struct {
        const char* what;
        std::string config;
        std::string property;
        uint64_t line;
        size_t warnings;  // findings on that line, the NUL warning included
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
        const json warnings = allFindings(parseReport(checked));
        // Only the configuration's findings on that line are expected.
        ASSERT_EQ(warnings.size(), c.warnings) << warnings.dump();
        const json nul = {{"code", "value-nul"},
                          {"message", "the value of \"" + c.property +
                                          "\" holds a NUL byte: the runtime receives an argument "
                                          "only up to it, and a path that holds it names no file"},
                          {"file", bundle.configPath()},
                          {"line", c.line}};
        // The NUL warning must be among them exactly, message, file and line included.
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), nul), warnings.end())
            << warnings.dump();
        // No finding names another line.
        for (const json& warning : warnings) {
            EXPECT_EQ(warning.at("line"), c.line) << warning;
        }
    }
}

TEST(ZeltCheck, ValueHoldingANulIsShownAsTheRuntimeReceivesIt) {
    using namespace std::string_literals;
    // received is the value up to its NUL; an empty one stands for the class path entry a.jar.
    const struct {
        std::string config;
        uint64_t line;
        std::string received;  // the argument as the runtime receives it
    } cases[] = {
        {"[ArgOptions]\narguments=be\0fore\narguments=after\n[Application]\napp.mainclass=M\n"s, 2,
         "be"},
        {"[TovelOptions]\n\ntovel-options=-Xmx1g\0-Xevil\n[Application]\napp.mainclass=M\n"s, 3,
         "-Xmx1g"},
        {"[Application]\napp.mainclass=Main\0Other\n"s, 2, "Main"},
        // The runtime never receives the entry after the NUL.
        {"[Application]\napp.mainclass=M\napp.classpath=$APPDIR/a.jar\0:/evil.jar\n"s, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const BundleFixture bundle;
        bundle.writeConfig(c.config);
        bundle.installRuntime();
        // a.jar exists, so the NUL draws the only warning.
        bundle.writeFile(bundle.appDir() + "/a.jar", "");
        expectCheckMatchesLaunch(bundle, bundle.launcherPath(), {}, {}, {}, 2);

        const json report = parseReport(runCheck(bundle, {"--json", bundle.root()}));
        // The classpath case expects the a.jar path, the part before the NUL.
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
        // The text report shows the argument as received, cut at the NUL, so no \x00 escape
        // appears.
        EXPECT_EQ(text.out.find("\\x00"), std::string::npos) << text.out;
    }
}

}  // namespace
