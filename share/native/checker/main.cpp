// zelt-check [--json] [--no-load] BUNDLE [-- ARG...]: what the launcher of a
// bundle would do with it, up to the start of the runtime.

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "check/BundleCheck.h"
#include "check/ByteEscape.h"
#include "check/CheckReport.h"
#include "check/LauncherLocation.h"
#include "check/ReportWriter.h"
#include "version/Version.h"

namespace {

const char usage[] = "usage: zelt-check [--json] [--no-load] BUNDLE [-- ARG...]";
const char otherUses[] = "       zelt-check -h | --help | --version";

struct Options {
    bool json = false;
    bool load = true;
    std::string bundle;
    std::vector<std::string> args;
};

// False for a command line that does not fit the usage.
bool parseOptions(int argc, char* argv[], Options& options) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            options.json = true;
        } else if (std::strcmp(argv[i], "--no-load") == 0) {
            options.load = false;
        } else {
            return false;
        }
    }
    if (i == argc) {
        return false;
    }
    options.bundle = argv[i++];
    if (i < argc && std::strcmp(argv[i++], "--") != 0) {
        return false;
    }
    options.args.assign(argv + i, argv + argc);
    return true;
}

// A tool that reads the JSON report gets one on every exit, also when the
// rest of the command line is wrong.
bool asksForJson(int argc, char* argv[]) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

// The checker cannot do its job: `line` on standard error, and for --json a
// report whose error is `message`.
int cannotCheck(bool json, const std::string& message, const std::string& line) {
    std::cerr << line << "\n";
    if (json) {
        CheckReport report;
        report.errors.push_back(message);
        writeJsonReport(std::cout, report);
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << usage << "\n" << otherUses << "\n";
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "zelt-check " << zeltVersion << "\n";
        return 0;
    }
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return cannotCheck(asksForJson(argc, argv), usage, usage);
    }
    std::string launcher;
    try {
        launcher = findLauncher(options.bundle);
    } catch (const std::runtime_error& e) {
        return cannotCheck(options.json, e.what(), "zelt-check: " + escapeUnprintable(e.what()));
    }
    const CheckReport report = checkLauncher(launcher, options.args, options.load);
    if (options.json) {
        writeJsonReport(std::cout, report);
    } else {
        writeTextReport(std::cout, report);
    }
    std::cout.flush();
    return std::cout ? checkStatus(report) : 1;
}
