/*
 * Checks writeTextReport and writeJsonReport on four CheckReport values. Each case carries both
 * expected outputs, so one loop holds each report against both writers.
 */
#include "check/ReportWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each report as both writers give it, byte for byte: every escape of either
// report, fields left out or null, each form of a finding's place, and the
// findings grouped by severity, errors last.
TEST(ReportWriter, WritesEachReportByteForByte) {
    // The JSON fields runtime_dir and library_path_variable are never set here, so every case
    // prints them as null and the text has no line for them.
    CheckReport full;
    full.launcherVersion = "1.0.0";
    // Only the names reach either report: the text lists them with the format in parentheses, and
    // the JSON as an array. The numbers paired with them appear in neither.
    full.launcherArchitectures = BinaryArchitectures{
        BinaryArchitectures::Format::MachO, true, {{"arm64", 1}, {"cpu 0x0000002A", 2}}, {}};
    // Of no known format: left out.
    full.libraryArchitectures = BinaryArchitectures();
    // The backslash becomes "\x5C" in the text, and in JSON the same "\x5C" with its backslash
    // escaped. The two-byte UTF-8 sequence is kept as is.
    full.config = "/b/\xC3\xA9\\x.cfg";
    full.library = "lib\"q";
    full.argv = std::vector<std::string>{"",
                                         "a\x01\x1F"
                                         "b",
                                         "\x7F",
                                         "\xC2\x85",
                                         "\xC2\xA0",
                                         "\xFF\x80",
                                         "\xE2\x82",
                                         "\xF0\x9F\x98\x80",
                                         "\n\t"};
    full.load = CheckReport::Load::Loaded;
    full.findings = {{FindingCodes::launcherFails, "err\\", "", 0},
                     {FindingCodes::valueBlanks, "msg \x1B", "/f", 3},
                     {FindingCodes::unusedProperty, "n\xC3\xA9", "/f", 4},
                     {FindingCodes::colonInPath, "no place", "", 0},
                     {FindingCodes::noEntryPoint, "file only", "/f", 0}};

    CheckReport warned;
    warned.config = "/c";
    // An architecture list with no names prints "none (ELF)" and an empty JSON array; the "cut
    // short" string shows in neither.
    warned.launcherArchitectures =
        BinaryArchitectures{BinaryArchitectures::Format::Elf, false, {}, {"cut short"}};
    // An empty argv differs from an unset one: it prints "argv: 0" and [] instead of no line and
    // null.
    warned.argv = std::vector<std::string>{};
    warned.load = CheckReport::Load::Skipped;
    // A warning without any error makes the status 2.
    warned.findings = {{FindingCodes::valueNul, "w", "", 0}};

    CheckReport noted;
    noted.findings = {{FindingCodes::unusedProperty, "n", "/f", 1}};

    // A default report prints only its status line in text, and in JSON null for each unset field
    // and empty finding arrays.
    const struct {
        const char* what;
        CheckReport report;
        std::string text;
        std::string json;
    } cases[] = {
        {"every field and escape", full,
         "launcher_version: 1.0.0\n"
         "launcher_architectures: arm64, cpu 0x0000002A (Mach-O universal)\n"
         "config: /b/\xC3\xA9\\x5Cx.cfg\n"
         "library: lib\"q\n"
         "argv: 9\n"
         "  [0] \n"
         "  [1] a\\x01\\x1Fb\n"
         "  [2] \\x7F\n"
         "  [3] \\xC2\\x85\n"
         "  [4] \xC2\xA0\n"
         "  [5] \\xFF\\x80\n"
         "  [6] \\xE2\\x82\n"
         "  [7] \xF0\x9F\x98\x80\n"
         "  [8] \\x0A\\x09\n"
         "load: loaded\n"
         "note[unused-property]: /f:4: n\xC3\xA9\n"
         "warning[value-blanks]: /f:3: msg \\x1B\n"
         "warning[colon-in-bundle-path]: no place\n"
         "error[launcher-fails]: err\\x5C\n"
         "error[no-entry-point]: /f: file only\n"
         "status: 1 (the application cannot start)\n",
         "{\"launcher_version\":\"1.0.0\","
         "\"launcher_architectures\":[\"arm64\",\"cpu 0x0000002A\"],"
         "\"config\":\"/b/\xC3\xA9\\\\x5Cx.cfg\","
         "\"runtime_dir\":null,\"library\":\"lib\\\"q\",\"library_architectures\":null,"
         "\"library_path_variable\":null,"
         "\"argv\":[\"\",\"a\\u0001\\u001Fb\",\"\\u007F\",\"\\u0085\",\"\xC2\xA0\","
         "\"\\\\xFF\\\\x80\",\"\\\\xE2\\\\x82\",\"\xF0\x9F\x98\x80\",\"\\u000A\\u0009\"],"
         "\"load\":\"loaded\",\"errors\":[{\"code\":\"launcher-fails\",\"message\":\"err\\\\x5C\"},"
         "{\"code\":\"no-entry-point\",\"message\":\"file only\",\"file\":\"/f\"}],"
         "\"warnings\":[{\"code\":\"value-blanks\",\"message\":\"msg \\u001B\",\"file\":\"/f\","
         "\"line\":3},{\"code\":\"colon-in-bundle-path\",\"message\":\"no place\"}],"
         "\"notes\":[{\"code\":\"unused-property\",\"message\":\"n\xC3\xA9\",\"file\":\"/f\","
         "\"line\":4}],\"status\":1}\n"},
        {"an empty argument vector, skipped and warned", warned,
         "launcher_architectures: none (ELF)\n"
         "config: /c\n"
         "argv: 0\n"
         "load: skipped\n"
         "warning[value-nul]: w\n"
         "status: 2 (the launcher would start the runtime, but see the warnings)\n",
         "{\"launcher_version\":null,\"launcher_architectures\":[],\"config\":\"/c\","
         "\"runtime_dir\":null,\"library\":null,\"library_architectures\":null,"
         "\"library_path_variable\":null,\"argv\":[],\"load\":\"skipped\",\"errors\":[],"
         "\"warnings\":[{\"code\":\"value-nul\",\"message\":\"w\"}],\"notes\":[],\"status\":2}\n"},
        {"a note alone leaves the status", noted,
         "note[unused-property]: /f:1: n\n"
         "status: 0 (the launcher would start the runtime)\n",
         "{\"launcher_version\":null,\"launcher_architectures\":null,\"config\":null,"
         "\"runtime_dir\":null,\"library\":null,\"library_architectures\":null,"
         "\"library_path_variable\":null,\"argv\":null,\"load\":null,\"errors\":[],"
         "\"warnings\":[],\"notes\":[{\"code\":\"unused-property\",\"message\":\"n\",\"file\":"
         "\"/f\",\"line\":1}],\"status\":0}\n"},
        {"nothing reached", CheckReport(), "status: 0 (the launcher would start the runtime)\n",
         "{\"launcher_version\":null,\"launcher_architectures\":null,\"config\":null,"
         "\"runtime_dir\":null,\"library\":null,\"library_architectures\":null,"
         "\"library_path_variable\":null,\"argv\":null,\"load\":null,\"errors\":[],"
         "\"warnings\":[],\"notes\":[],\"status\":0}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream text;
        writeTextReport(text, c.report);
        EXPECT_EQ(text.str(), c.text);
        std::ostringstream json;
        writeJsonReport(json, c.report);
        EXPECT_EQ(json.str(), c.json);
    }
}

}  // namespace
