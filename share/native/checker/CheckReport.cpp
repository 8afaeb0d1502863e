/*
 * Turns a report into the process's exit status, and filters its findings by code.
 */
#include "check/CheckReport.h"

#include <algorithm>

namespace {

bool hasSeverity(const CheckReport& report, Severity severity) {
    return std::any_of(report.findings.begin(), report.findings.end(),
                       [&](const Finding& finding) { return finding.code.severity == severity; });
}

}  // namespace

int checkStatus(const CheckReport& report) {
    // Errors outrank warnings: one error and three warnings give 1, and notes alone give 0.
    if (hasSeverity(report, Severity::Error)) {
        return 1;
    }
    return hasSeverity(report, Severity::Warning) ? 2 : 0;
}

void dropFindings(CheckReport& report, const std::vector<FindingCode>& codes) {
    const auto ignored = [&](const Finding& finding) {
        return std::find(codes.begin(), codes.end(), finding.code) != codes.end();
    };
    // Codes match by their text alone. remove_if keeps the remaining findings in their order, and
    // an empty `codes` drops nothing.
    report.findings.erase(std::remove_if(report.findings.begin(), report.findings.end(), ignored),
                          report.findings.end());
}
