// The configuration's findings on their own: a configuration read as the
// launcher reads it, its macros expanded for a bundle in a temporary
// directory, and the findings with their codes and lines.

#include "check/CfgWarnings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/TempDir.h"

namespace {

using namespace std::string_literals;

// A finding as the table below gives it.
struct Expected {
    // The finding's code as text, such as "missing-path-entry".
    std::string code;
    // The configuration line the finding points at; 0 for findings about the whole file, such as
    // "no-entry-point".
    std::uint64_t line;

    // Lets EXPECT_EQ compare whole vectors of expected findings, element by element and in order.
    bool operator==(const Expected& other) const {
        return code == other.code && line == other.line;
    }
};

// Prints a finding as code@line, for example "value-again@4", so a failed comparison shows
// readable vectors.
std::ostream& operator<<(std::ostream& out, const Expected& expected) {
    return out << expected.code << "@" << expected.line;
}

// Only a name: the configuration is read from a string, and every finding must carry this path, as
// codesAndLines checks.
const char configPath[] = "/b/app.cfg";

// The findings of `config` for a bundle whose Contents/app is `appDir`.
std::vector<Finding> findingsOf(const std::string& config, const std::string& appDir) {
    // Each line is handed to the warnings while load reads it; the macro-expanded whole is checked
    // afterwards, and only then are the findings collected.
    CfgWarnings warnings(configPath);
    std::istringstream input(config);
    const CfgFile loaded = CfgFile::load(
        input, configPath, [&](const CfgFile::Line& line) { warnings.observe(line); });
    warnings.checkExpanded(loaded.expandMacros(
        {{"$APPDIR", appDir}, {"$BINDIR", appDir + "/bin"}, {"$ROOTDIR", appDir + "/root"}}));
    return warnings.findings();
}

// Keeps only code and line, in the order given, so the tables compare the order of the findings as
// well.
std::vector<Expected> codesAndLines(const std::vector<Finding>& findings) {
    std::vector<Expected> result;
    for (const Finding& finding : findings) {
        EXPECT_EQ(finding.file, configPath);
        result.push_back({finding.code.code, finding.line});
    }
    return result;
}

// Creates or empties a file and writes one newline; the temporary stream closes at the end of the
// statement, so the file is complete before the next line runs.
void touch(const std::string& path) {
    std::ofstream(path).put('\n');
}

TEST(CfgWarnings, EachConfigurationGivesItsFindings) {
    // Only a.jar, b.jar and splash.png exist under appDir; any other entry a case names is
    // missing.
    const TempDir dir("CfgWarnings");
    const std::string appDir = dir.path();
    touch(appDir + "/a.jar");
    touch(appDir + "/b.jar");
    touch(appDir + "/splash.png");
    // A configuration with an entry point and nothing to report; cases append to it, so their own
    // lines are numbered from 3.
    const std::string main = "[Application]\napp.mainclass=M\n";
    const struct {
        const char* what;
        // A std::string so that values built with the s suffix keep their embedded NUL bytes,
        // where a C string would end at the first one.
        std::string config;
        std::vector<Expected> findings;
    } cases[] = {
        {"a class, nothing else", main, {}},
        {"a module, a module path and a class path that exist",
         "[Application]\napp.mainmodule=m/M\napp.modulepath=$APPDIR\n"
         "app.classpath=$APPDIR/a.jar:$APPDIR/b.jar\n",
         {}},
        {"an archive only", "[Application]\napp.maintvar=$APPDIR/a.jar\n", {}},
        {"no entry point", "[Application]\napp.classpath=$APPDIR/a.jar\n", {{"no-entry-point", 0}}},
        {"an entry point outside [Application]",
         "[ArgOptions]\napp.mainclass=M\n",
         {{"not-read-here", 2}, {"no-entry-point", 0}}},
        {"an entry point in a section replaced whole",
         "[Application]\napp.mainclass=M\n[Application]\napp.splash=$APPDIR/splash.png\n",
         {{"section-again", 3}, {"no-entry-point", 0}}},
        {"unused properties are notes",
         main + "app.version=3.2\napp.memory=auto\n",
         {{"unused-property", 3}, {"unused-property", 4}}},
        {"missing class path entries, at the line of each value",
         main + "app.classpath=$APPDIR/a.jar::$APPDIR/none1.jar\napp.classpath=$APPDIR/b.jar\n"
                "app.classpath=$APPDIR/none2.jar\n",
         {{"missing-path-entry", 3}, {"missing-path-entry", 5}}},
        {"a class path entry after a NUL never reaches the runtime",
         main + "app.classpath=$APPDIR/a.jar\0:/none.jar\napp.classpath=/none2.jar\n"s,
         {{"value-nul", 3}}},
        {"each module path value is a path of its own, cut at its NUL",
         main + "app.modulepath=$APPDIR/none\0:/x\napp.modulepath=/none2:$APPDIR\n"s,
         {{"value-nul", 3}, {"missing-path-entry", 3}, {"missing-path-entry", 4}}},
        {"a relative entry counts from the current directory",
         main + "app.classpath=relative-none.jar\n",
         {{"missing-path-entry", 3}}},
        {"bundle macros in brackets",
         main + "app.classpath=${APPDIR}/a.jar\n[ArgOptions]\narguments=$(BINDIR) ${ROOTDIR}\n",
         {{"macro-brackets", 3},
          {"macro-brackets", 5},
          {"macro-brackets", 5},
          {"missing-path-entry", 3}}},
        {"brackets around other names are no bundle macros",
         main + "[ArgOptions]\narguments=${HOME} $(APPDIRS) ${appdir}\n",
         {}},
        {"several options in one value",
         main + "[TovelOptions]\ntovel-options=-Xmx1g -Xss2m\ntovel-options=-Dt=My App\n"
                "tovel-options= -Xa\ntovel-options=-Da=x\t-Db=y\ntovel-options=-Dlist=a-b,c-d\n",
         {{"value-blanks", 6}, {"joined-options", 4}, {"joined-options", 7}}},
        {"several options where the launcher does not read them",
         main + "[AppVornTovelOptions]\ntovel-options=-Xa -Xb\n",
         {{"not-read-here", 4}}},
        {"the last of two runtimes, relative",
         main + "app.runtime=/opt/rt\napp.runtime=rt\n",
         {{"value-again", 4}, {"relative-runtime", 4}}},
        {"the first of two runtimes, relative",
         main + "app.runtime=rt\napp.runtime=/opt/rt\n",
         {{"value-again", 4}}},
        {"the last of two splash files, missing",
         main + "app.splash=$APPDIR/splash.png\napp.splash=$APPDIR/none.png\n",
         {{"value-again", 4}, {"missing-splash", 4}}},
        {"the first of two splash files, missing",
         main + "app.splash=$APPDIR/none.png\napp.splash=$APPDIR/splash.png\n",
         {{"value-again", 4}}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure; EXPECT_EQ lets the loop go on to the next case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codesAndLines(findingsOf(c.config, appDir)), c.findings);
    }
}

TEST(CfgWarnings, MessagesNameWhatIsWrong) {
    // The directory stays empty, and every path in these cases is absolute.
    const TempDir dir("CfgWarnings");
    const struct {
        std::string config;
        std::string message;
    } cases[] = {
        {"[Application]\n",
         "no \"app.mainclass\", \"app.mainmodule\" or \"app.maintvar\" in section [Application]: "
         "the runtime starts with nothing to run"},
        {"[Application]\napp.mainclass=M\napp.version=1\n",
         "the launcher does not read \"app.version\": the line has no effect"},
        {"[Application]\napp.mainclass=M\napp.modulepath=/none\n",
         "module path entry \"/none\" does not exist"},
        {"[Application]\napp.mainclass=M\napp.classpath=/none\n",
         "class path entry \"/none\" does not exist"},
        {"[Application]\napp.mainclass=M\n[ArgOptions]\narguments=$(APPDIR)\n",
         "\"$(APPDIR)\" in the value of \"arguments\" is no macro and stays as it is; write "
         "$APPDIR"},
        {"[Application]\napp.mainclass=M\n[ArgOptions]\narguments=$APDIR\n",
         "\"$APDIR\" is left in the value of \"arguments\" after expansion; the macros are "
         "$APPDIR, "
         "$BINDIR and $ROOTDIR"},
        {"[Application]\napp.mainclass=M\n[TovelOptions]\ntovel-options=-Xa -Xb\n",
         "the value of \"tovel-options\" holds more than one option, which the runtime receives "
         "as one argument; give each option a line of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        const std::vector<Finding> findings = findingsOf(c.config, dir.path());
        // A failed ASSERT_EQ returns from the whole test, so the cases after this one are skipped
        // too.
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].message, c.message);
    }
}

// Beyond the first ten of a kind, one more finding of the same code and
// severity counts the rest.
TEST(CfgWarnings, FindingsBeyondTheFirstTenOfAKindAreCounted) {
    const TempDir dir("CfgWarnings");
    std::string config = "[Application]\napp.mainclass=M\n";
    // 13 rounds give 13 unused-property notes from app.memory and 13 missing-path-entry warnings.
    for (int i = 0; i < 13; ++i) {
        config += "app.memory=1\napp.classpath=/none\n";
    }
    const std::vector<Finding> findings = findingsOf(config, dir.path());
    // Ten of each kind plus one summary for each: 10 + 10 + 2 = 22.
    ASSERT_EQ(findings.size(), 22u);
    // The two summaries come after the twenty findings shown, the notes before the warnings.
    const Finding& notes = findings[20];
    EXPECT_EQ(notes.code, FindingCodes::unusedProperty);
    // 3 is 13 − 10, the findings left out.
    EXPECT_EQ(notes.message,
              "3 more notes about properties the launcher never reads are not shown");
    // A summary points at no line of its own.
    EXPECT_EQ(notes.line, 0u);
    const Finding& warnings = findings[21];
    EXPECT_EQ(warnings.code, FindingCodes::missingPathEntry);
    EXPECT_EQ(warnings.message, "3 more warnings about missing path entries are not shown");
}

}  // namespace
