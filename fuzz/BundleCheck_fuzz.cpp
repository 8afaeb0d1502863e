// The bundle checker on a bundle that the input places and configures,
// without loading the runtime: its JSON report must parse, every text of
// both reports must read back to the bytes the report holds, no byte of
// either may act on a terminal, and the output must stay bounded however
// many warnings the file provokes. The input is two header lines, then the
// configuration:
//   1. the bundle's parent directory: each of the first three bytes picks a
//      piece of its name (":", a macro name, a newline, an escape
//      sequence, ...); an empty line: "Fuzz";
//   2. the command-line arguments, separated by TAB; an empty line: none.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "check/BundleCheck.h"
#include "check/ByteEscape.h"
#include "check/CfgWarnings.h"
#include "check/CheckReport.h"
#include "check/ReportWriter.h"
#include "fuzz/FuzzInput.h"
#include "testing/Unescape.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

std::string tempDir;

void removeTempDir() {
    fs::remove_all(tempDir);
}

// No piece is "/" or ".", so a name stays one directory inside tempDir.
// Few pieces and few names, so that the bundles can stay for the whole run,
// and so that the C library, which keeps every value the library search
// path variable ever had, grows the process only so much.
std::string parentFrom(const std::string& line) {
    const std::string pieces[] = {":",        "::",       "$ROOTDIR", "$APPDIR", "\n", "\x1B[2J",
                                  "\\",       "\xC3\xA9", "\xFF",     " ",       "\"", "a",
                                  "\xC2\x9B", "\t",       "$x",       "\x7F"};
    std::string name;
    for (std::size_t i = 0; i < std::min<std::size_t>(line.size(), 3); ++i) {
        name += pieces[static_cast<unsigned char>(line[i]) % 16];
    }
    return name.empty() ? "Fuzz" : name;
}

void writeFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

bool isValidUtf8(const std::string& text) {
    try {
        json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Valid UTF-8 without a control character, DEL or C1 control.
bool isTerminalSafeText(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 =
            byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            return false;
        }
    }
    return isValidUtf8(text);
}

// Each escape reads back to the text, into its own set of bytes.
void checkEscapes(const std::string& text) {
    const std::string shown = escapeText(text);
    check(isTerminalSafeText(shown) && unescape(shown) == text);
    const std::string utf8 = escapeInvalidUtf8(text);
    check(isValidUtf8(utf8) && unescape(utf8) == text);
}

// One line; no control character, DEL or C1 control outside the JSON escapes.
void checkTerminalSafeJson(const std::string& out) {
    check(!out.empty() && out.find('\n') == out.size() - 1);
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        const bool c1 =
            byte == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F;
        check(byte >= 0x20 && byte != 0x7F && !c1);
    }
}

void checkJsonText(const json& value, const std::string& text) {
    check(value.is_string() && unescape(value.get<std::string>()) == text);
}

void checkJsonField(const json& value, const std::optional<std::string>& text) {
    if (text) {
        checkJsonText(value, *text);
    } else {
        check(value.is_null());
    }
}

// The report's findings of `severity`, in order, as JSON's array of them.
void checkJsonFindings(const json& array, const CheckReport& report, Severity severity) {
    check(array.is_array());
    std::size_t i = 0;
    for (const Finding& finding : report.findings) {
        if (finding.code.severity != severity) {
            continue;
        }
        check(i < array.size());
        const json& item = array[i++];
        check(item.at("code") == finding.code.code);
        checkJsonText(item.at("message"), finding.message);
        check(item.contains("file") == !finding.file.empty());
        if (!finding.file.empty()) {
            checkJsonText(item.at("file"), finding.file);
        }
        check(finding.line == 0 ? !item.contains("line") : item.at("line") == finding.line);
    }
    check(i == array.size());
}

void checkJsonReport(const std::string& out, const CheckReport& report) {
    checkTerminalSafeJson(out);
    const json parsed = json::parse(out, nullptr, false);
    check(!parsed.is_discarded() && parsed.is_object());
    checkJsonField(parsed.at("config"), report.config);
    checkJsonField(parsed.at("runtime_dir"), report.runtimeDir);
    checkJsonField(parsed.at("library"), report.library);
    checkJsonField(parsed.at("library_path_variable"), report.libraryPathVariable);
    const json& argv = parsed.at("argv");
    check(report.argv ? argv.is_array() && argv.size() == report.argv->size() : argv.is_null());
    for (std::size_t i = 0; report.argv && i < report.argv->size(); ++i) {
        checkJsonText(argv[i], (*report.argv)[i]);
    }
    checkJsonFindings(parsed.at("errors"), report, Severity::Error);
    checkJsonFindings(parsed.at("warnings"), report, Severity::Warning);
    checkJsonFindings(parsed.at("notes"), report, Severity::Note);
    check(parsed.at("status") == checkStatus(report));
}

// The text report's lines as they read back, in order.
std::vector<std::string> textLines(const CheckReport& report) {
    std::vector<std::string> lines;
    const auto field = [&](const char* name, const std::optional<std::string>& value) {
        if (value) {
            lines.push_back(name + (": " + *value));
        }
    };
    field("config", report.config);
    field("runtime_dir", report.runtimeDir);
    field("library", report.library);
    field("library_path_variable", report.libraryPathVariable);
    if (report.argv) {
        lines.push_back("argv: " + std::to_string(report.argv->size()));
        for (std::size_t i = 0; i < report.argv->size(); ++i) {
            lines.push_back("  [" + std::to_string(i) + "] " + (*report.argv)[i]);
        }
    }
    if (report.load != CheckReport::Load::NotReached) {
        lines.push_back(report.load == CheckReport::Load::Loaded ? "load: loaded"
                                                                 : "load: skipped");
    }
    for (const Severity severity : {Severity::Note, Severity::Warning, Severity::Error}) {
        for (const Finding& finding : report.findings) {
            if (finding.code.severity != severity) {
                continue;
            }
            std::string place;
            if (!finding.file.empty()) {
                place = finding.file + ":" +
                        (finding.line ? std::to_string(finding.line) + ":" : "") + " ";
            }
            const char* name = severity == Severity::Error     ? "error"
                               : severity == Severity::Warning ? "warning"
                                                               : "note";
            lines.push_back(name + ("[" + std::string(finding.code.code) + "]: ") + place +
                            finding.message);
        }
    }
    return lines;
}

void checkTextReport(const std::string& out, const CheckReport& report) {
    const std::vector<std::string> expected = textLines(report);
    std::vector<std::string> lines = splitAt(out, '\n');
    check(lines.size() == expected.size() + 2 && lines.back().empty());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        check(isTerminalSafeText(lines[i]) && unescape(lines[i]) == expected[i]);
    }
    check(lines[expected.size()].rfind("status: " + std::to_string(checkStatus(report)) + " (",
                                       0) == 0);
}

// A byte becomes at most six in either report ("\u00XX", or "\\xHH" in JSON),
// and each text brings at most a fixed amount of framing.
void checkBounded(const CheckReport& report, const std::string& text, const std::string& jsonOut) {
    // The checker's own findings: the launcher's version, its failure and
    // permission, the bundle's path and the configuration's case.
    check(report.findings.size() <= CfgWarnings::maxFindings + 5);
    std::size_t bytes = 0;
    std::size_t texts = 0;
    const auto count = [&](const std::string& item) {
        bytes += item.size();
        ++texts;
    };
    for (const auto* field :
         {&report.config, &report.runtimeDir, &report.library, &report.libraryPathVariable}) {
        count(field->value_or(""));
    }
    for (const std::string& arg : report.argv.value_or(std::vector<std::string>())) {
        count(arg);
    }
    for (const Finding& finding : report.findings) {
        count(finding.message);
        count(finding.file);
    }
    const std::size_t bound = 6 * bytes + 64 * texts + 512;
    check(text.size() <= bound && jsonOut.size() <= bound);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/BundleCheck_fuzz.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    tempDir = pattern;
    std::atexit(removeTempDir);
    static NopLogAppender quiet;
    Logger::defaultLogger().setAppender(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    const std::string parent = tempDir + "/" + parentFrom(headerLine(rest));
    const std::string argsLine = headerLine(rest);
    const std::vector<std::string> args =
        argsLine.empty() ? std::vector<std::string>() : splitAt(argsLine, '\t');
    checkEscapes(rest);

    const std::string root = parent + "/Fuzz.app";
    const std::string launcher = root + "/Contents/MacOS/Fuzz";
    if (!fs::exists(launcher)) {
        writeFile(launcher, "");
        writeFile(root + "/Contents/runtime/Contents/Home/lib/libxelo.dylib", "not loaded");
    }
    writeFile(root + "/Contents/app/Fuzz.cfg", rest);
    ::unsetenv("DYLD_LIBRARY_PATH");
    const CheckReport report = checkLauncher(launcher, args, false);

    std::ostringstream text;
    writeTextReport(text, report);
    std::ostringstream jsonOut;
    writeJsonReport(jsonOut, report);
    checkTextReport(text.str(), report);
    checkJsonReport(jsonOut.str(), report);
    checkBounded(report, text.str(), jsonOut.str());
    return 0;
}
