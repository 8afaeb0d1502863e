// The codes of zelt-check's findings held against the manual: the table of
// docs/zelt-check.md lists every code once, with its severity, and no other.

#include "check/FindingCodes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

// The rows of the manual's table of codes: code to severity.
std::map<std::string, std::string> manualCodes() {
    std::ifstream in(ZELT_SOURCE_DIR "/docs/zelt-check.md");
    EXPECT_TRUE(in.good()) << "cannot read docs/zelt-check.md";
    const std::regex row(R"(^\| `([^`]*)` \| (error|warning|note) \| .+ \| .+ \|$)");
    std::map<std::string, std::string> codes;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inTable = line == "## Codes";
        }
        std::smatch match;
        if (inTable && std::regex_match(line, match, row)) {
            EXPECT_TRUE(codes.emplace(match[1], match[2]).second) << "row twice: " << match[1];
        }
    }
    return codes;
}

TEST(FindingCodes, TheManualListsEveryCodeWithItsSeverity) {
    std::map<std::string, std::string> codes;
    for (const FindingCode& code : FindingCodes::all) {
        EXPECT_TRUE(codes.emplace(code.code, severityName(code.severity)).second)
            << "code twice: " << code.code;
        EXPECT_TRUE(std::regex_match(code.code, std::regex("[a-z]+(-[a-z]+)*"))) << code.code;
        EXPECT_EQ(FindingCodes::findCode(code.code), code);
    }
    EXPECT_EQ(manualCodes(), codes);
    EXPECT_EQ(FindingCodes::findCode("Value-nul"), std::nullopt);
}

}  // namespace
