#ifndef ZELT_TESTS_MANUALTEXT_H
#define ZELT_TESTS_MANUALTEXT_H

#include <string>
#include <vector>

// The README and the manual, as the tests that hold them true read them.

// The text of `path`, relative to the source directory (such as
// "docs/errors.md"); a test failure when it cannot be read.
std::string sourceText(const std::string& path);

// The lines of the first block fenced as ```{kind} after `heading`; a test
// failure when there is none.
std::vector<std::string> fencedBlock(const std::string& text, const std::string& heading,
                                     const std::string& kind);

#endif  // ZELT_TESTS_MANUALTEXT_H
