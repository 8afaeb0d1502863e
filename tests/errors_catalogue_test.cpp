// The catalogue of failure lines, docs/errors.md, held against the launcher:
// every failure that an end-to-end test provokes prints a line of the
// catalogue (checked by BundleFixture::run), and every row of the catalogue
// is printed by one of the failure scenarios.

#include <gtest/gtest.h>

#include <set>

#include "testing/BundleFixture.h"
#include "testing/ErrorCatalogue.h"
#include "testing/FailureScenarios.h"

namespace {

TEST(ErrorsCatalogue, EveryRowIsPrintedByAScenarioAndOnlyItsOwn) {
    std::set<std::string> rows;
    for (const std::string& pattern : cataloguePatterns()) {
        EXPECT_TRUE(rows.insert(pattern).second) << "row twice: " << pattern;
    }
    std::set<std::string> provoked;
    for (const FailureScenario& scenario : failureScenarios()) {
        provoked.insert(scenario.row);
    }
    EXPECT_EQ(provoked, rows) << "each row of docs/errors.md needs a scenario in FailureScenarios";

    forEachFailure(
        [](const FailureScenario& scenario, const BundleFixture& bundle, const Provoked& failure) {
            const ProcessResult result = runProvoked(bundle, failure);
            EXPECT_EQ(result.exitStatus, 1) << result.err;
            const std::string line = failureLine(result.err);
            EXPECT_EQ(matchingRows(line), std::vector<std::string>{scenario.row}) << line;
        });
}

}  // namespace
