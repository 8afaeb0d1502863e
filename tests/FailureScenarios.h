#ifndef ZELT_TESTS_FAILURESCENARIOS_H
#define ZELT_TESTS_FAILURESCENARIOS_H

#include <functional>
#include <string>
#include <vector>

#include "testing/BundleFixture.h"

// The failures a user can meet, each with the line it prints: the one table
// that the launcher's end-to-end test, the checker's test and the catalogue
// test all go through. A new failure is added here.

// How a broken bundle meets the launcher.
struct Provoked {
    std::string line;  // exactly what the launcher prints
    // The failure's own text, byte for byte, as zelt-check reports it: the
    // line shows each of its control bytes as an escape. Empty when the
    // text is the line itself.
    std::string message;
    // The path the launcher is started by, the directory it is started in
    // and what the environment adds.
    std::string launcher;
    std::string workingDir;
    std::vector<std::string> env;
    // A failure that no start of the launcher brings on demand runs inside
    // the run wrapper in a child of the test instead, as main() runs it.
    void (*insideRunWrapper)() = nullptr;
    // Why this machine cannot provoke the failure; empty when it can.
    std::string notHere;

    std::string reportedMessage() const { return message.empty() ? line : message; }
};

struct FailureScenario {
    const char* what;
    const char* row;  // its row of docs/errors.md
    const char* bundleName;
    bool checkerMeetsIt;  // zelt-check stops before the runtime starts
    // Breaks a fresh bundle of that name.
    std::function<Provoked(const BundleFixture&)> breakBundle;
};

const std::vector<FailureScenario>& failureScenarios();

// For each scenario that this machine can provoke: a fresh bundle broken
// as it says, under the scenario's name as the test's trace. Those that it
// cannot provoke are named on standard output.
void forEachFailure(const std::function<void(const FailureScenario&, const BundleFixture&,
                                             const Provoked&)>& check);

// The launcher's run, or the wrapped routine's, that `provoked` describes.
ProcessResult runProvoked(const BundleFixture& bundle, const Provoked& provoked);

#endif  // ZELT_TESTS_FAILURESCENARIOS_H
