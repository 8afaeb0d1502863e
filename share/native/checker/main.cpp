// zelt-check [--json] [--no-load] [--ignore CODE[,CODE...]] BUNDLE [-- ARG...]:
// what the launcher of a bundle would do with it, up to the start of the
// runtime, and what keeps its application from starting as meant.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/BundleCheck.h"
#include "check/ByteEscape.h"
#include "check/CheckReport.h"
#include "check/LauncherLocation.h"
#include "check/ReportWriter.h"
#include "version/Version.h"

namespace {

// Printed after each usage error and with --help, and it is embedded in the JSON usage finding as
// well.
const char usage[] =
    "usage: zelt-check [--json] [--no-load] [--ignore CODE[,CODE...]] BUNDLE "
    "[-- ARG...]";
const char otherUses[] = "       zelt-check -h | --help | --version";

const char help[] =
    "\n"
    "Shows what the launcher of an application bundle would do with it, up to the\n"
    "start of the runtime, and what keeps the application from starting as meant.\n"
    "\n"
    "  BUNDLE                   a bundle directory (X.app), or its launcher's path\n"
    "  -- ARG...                the arguments the launcher would be started with\n"
    "  --json                   one JSON object instead of the text report\n"
    "  --no-load                do not load the runtime's launcher library\n"
    "  --ignore CODE[,CODE...]  leave the findings of these codes out of the report\n"
    "                           and the status; may be given more than once\n"
    "  -h, --help               this text\n"
    "  --version                the checker's version\n"
    "\n"
    "Options count wherever they stand before \"--\".\n"
    "\n"
    "Exit status:\n"
    "  0  the launcher would start the runtime: no error and no warning\n"
    "  1  an error: the application cannot start, or the checker cannot check\n"
    "  2  the launcher would start the runtime, but there are warnings\n"
    "Notes leave the status as it is.\n"
    "\n"
    "Every finding has a code, such as [missing-path-entry]. The manual,\n"
    "zelt-check.md (share/doc/zelt in the installation), lists each code with its\n"
    "cause and fix.\n";

// load starts true, so the runtime's library is loaded unless --no-load is given; bundle stays
// unset until the first operand.
struct Options {
    bool json = false;
    bool load = true;
    std::vector<FindingCode> ignored;
    std::optional<std::string> bundle;
    std::vector<std::string> args;
};

// What is wrong with a command line that does not fit the usage.
struct UsageError {
    std::string what;
};

// Each code of the comma-separated `list`, an empty one included.
void addIgnored(std::string_view list, Options& options) {
    // When find returns npos, end - start becomes a huge count and substr takes the rest of the
    // list: for "a,b" the pieces are a, then b.
    for (std::size_t start = 0;;) {
        const std::size_t end = list.find(',', start);
        const std::string_view code = list.substr(start, end - start);
        const std::optional<FindingCode> known = FindingCodes::findCode(code);
        if (!known) {
            // One unknown code rejects the whole command line, so no check runs with part of the
            // ignore list.
            throw UsageError{"--ignore: unknown code \"" + std::string(code) + "\""};
        }
        options.ignored.push_back(*known);
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

Options parseOptions(int argc, char* argv[]) {
    Options options;
    int i = 1;
    // The loop stops at the first "--", leaving i on it, or at argc when there is none.
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--no-load") {
            options.load = false;
        } else if (arg == "--ignore") {
            // The next argument is taken as the code even if it starts with a dash, so "--ignore
            // --" fails as an unknown code instead of starting the launcher's arguments.
            if (++i == argc) {
                throw UsageError{"--ignore needs a CODE"};
            }
            addIgnored(argv[i], options);
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError{"unknown option \"" + arg + "\""};
        } else if (options.bundle) {
            throw UsageError{"a second BUNDLE \"" + arg +
                             "\": the launcher's arguments follow \"--\""};
        } else {
            options.bundle = arg;
        }
    }
    if (!options.bundle) {
        throw UsageError{"no BUNDLE given"};
    }
    if (i < argc) {
        // argv + i + 1 skips the "--" itself; a trailing "--" gives an empty argument list.
        options.args.assign(argv + i + 1, argv + argc);
    }
    return options;
}

// A tool that reads the JSON report gets one on every exit, also when the
// rest of the command line is wrong.
bool asksForJson(int argc, char* argv[]) {
    // Like parseOptions, the scan stops at "--", so a launcher argument spelled --json does not
    // switch error output to JSON.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

// The checker cannot do its job: `lines` on standard error, and for --json a
// report of `finding` alone.
int cannotCheck(bool json, const Finding& finding, const std::string& lines) {
    // The text goes to standard error in either format, so standard output holds only the JSON
    // object, if there is one.
    std::cerr << lines;
    if (json) {
        CheckReport report;
        report.findings.push_back(finding);
        writeJsonReport(std::cout, report);
    }
    return 1;
}

int check(const Options& options) {
    std::string launcher;
    try {
        launcher = findLauncher(*options.bundle);
    } catch (const NoLauncher& e) {
        // The message is escaped for the terminal line, while the finding keeps its raw text for
        // the JSON writer to escape.
        return cannotCheck(options.json, e.finding,
                           "zelt-check: " + escapeText(e.finding.message) + "\n");
    }
    // Findings with ignored codes are dropped before writing, so they leave both the report and
    // the status.
    CheckReport report = checkLauncher(launcher, options.args, options.load);
    dropFindings(report, options.ignored);
    if (options.json) {
        writeJsonReport(std::cout, report);
    } else {
        writeTextReport(std::cout, report);
    }
    std::cout.flush();
    // A failed write to standard output turns into status 1, even when the check itself found
    // nothing.
    return std::cout ? checkStatus(report) : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help, -h and --version count only as the sole argument; beside other arguments they reach
    // parseOptions, which rejects them as unknown options.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usage << "\n" << otherUses << "\n" << help;
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "zelt-check " << zeltVersion << "\n";
        return 0;
    }
    try {
        return check(parseOptions(argc, argv));
    } catch (const UsageError& e) {
        // JSON output is found by scanning the raw arguments, because the parse failed before an
        // Options value existed.
        return cannotCheck(asksForJson(argc, argv),
                           Finding{FindingCodes::usage, e.what + "; " + usage, "", 0},
                           "zelt-check: " + escapeText(e.what) + "\n" + usage + "\n");
    }
}
