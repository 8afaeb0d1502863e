/*
 * Reads the table of docs/errors.md once, turns each row's opening code span into a pattern in
 * which each "{name}" matches any text, and checks a program's standard error against those
 * patterns. failureLine picks the last line that is not a log record, and expectCataloguedFailure
 * requires at least one row to match it. cataloguePatterns gives every row's raw pattern, and
 * matchingRows gives only those that accept a line.
 */
#include "testing/ErrorCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "testing/ChildProcess.h"
#include "testing/ManualText.h"

namespace {

// One row of the catalogue: a line in which each "{name}" stands for any text.
class CatalogueRow {
public:
    // Pieces are the literal text between placeholders: "open {path}: {reason}" gives "open ", ":
    // " and "". A "{" with no "}" after it stops the split, and the rest stays literal.
    explicit CatalogueRow(const std::string& pattern) : text(pattern) {
        size_t from = 0;
        for (size_t open; (open = pattern.find('{', from)) != std::string::npos;) {
            const size_t close = pattern.find('}', open);
            if (close == std::string::npos) {
                break;
            }
            pieces.push_back(pattern.substr(from, open - from));
            from = close + 1;
        }
        pieces.push_back(pattern.substr(from));
        // True for rows such as "{reason}", whose pieces are all empty; a row without placeholders
        // has one piece and never counts here.
        placeholdersOnly = pieces.size() > 1 && std::all_of(pieces.begin(), pieces.end(),
                                                            std::mem_fn(&std::string::empty));
    }

    const std::string& pattern() const { return text; }

    bool matches(const std::string& line) const {
        if (placeholdersOnly) {
            // Matched as any text it would accept every line and so prove
            // nothing: it stands for the system's text of an error number.
            return systemErrorTexts().count(line) != 0;
        }
        if (pieces.size() == 1) {
            return line == pieces[0];
        }
        const std::string& first = pieces.front();
        const std::string& last = pieces.back();
        // The length check keeps the two ends from overlapping: "ab{x}ba" against "aba" fails,
        // since 3 < 2 + 2.
        if (line.size() < first.size() + last.size() || line.compare(0, first.size(), first) != 0 ||
            line.compare(line.size() - last.size(), last.size(), last) != 0) {
            return false;
        }
        // Between the two ends, the inner pieces in order; the leftmost
        // place of each leaves the most room for the rest.
        size_t from = first.size();
        const size_t end = line.size() - last.size();
        for (size_t i = 1; i + 1 < pieces.size(); ++i) {
            const size_t at = line.find(pieces[i], from);
            // An inner piece may not run into the text kept for the last piece.
            if (at == std::string::npos || at + pieces[i].size() > end) {
                return false;
            }
            from = at + pieces[i].size();
        }
        return true;
    }

private:
    static const std::set<std::string>& systemErrorTexts() {
        // Built on first use and kept: the system's texts for error numbers 0 to 255.
        static const std::set<std::string> texts = [] {
            std::set<std::string> result;
            for (int error = 0; error < 256; ++error) {
                result.insert(std::strerror(error));
            }
            return result;
        }();
        return texts;
    }

    std::string text;
    std::vector<std::string> pieces;  // the literal text around the placeholders
    bool placeholdersOnly = false;
};

// The rows of the catalogue's table: the code span that opens each row.
const std::vector<CatalogueRow>& catalogue() {
    static const std::vector<CatalogueRow> rows = [] {
        std::vector<CatalogueRow> result;
        // A row is a line that starts with "| `" and holds "` |"; header and separator lines fail
        // the first test. "| `open {path}` | …" gives "open {path}".
        for (const std::string& line : lines(sourceText("docs/errors.md"))) {
            const std::string opening = "| `";
            const size_t close = line.find("` |");
            if (line.compare(0, opening.size(), opening) == 0 && close != std::string::npos) {
                result.emplace_back(line.substr(opening.size(), close - opening.size()));
            }
        }
        return result;
    }();
    return rows;
}

// Prefixes that mark a log record rather than the failure line.
const char* const recordStarts[] = {"[TRACE] ", "[INFO] ", "[WARNING] ", "[ERROR] ", "[UNKNOWN] "};

}  // namespace

std::vector<std::string> cataloguePatterns() {
    std::vector<std::string> result;
    for (const CatalogueRow& row : catalogue()) {
        result.push_back(row.pattern());
    }
    return result;
}

std::vector<std::string> matchingRows(const std::string& line) {
    std::vector<std::string> result;
    for (const CatalogueRow& row : catalogue()) {
        if (row.matches(line)) {
            result.push_back(row.pattern());
        }
    }
    return result;
}

std::string failureLine(const std::string& standardError) {
    std::istringstream in(standardError);
    std::string result;
    // Each non-record line replaces the one before, so the result is the last such line, or empty
    // when every line is a record.
    for (std::string line; std::getline(in, line);) {
        const bool record = std::any_of(
            std::begin(recordStarts), std::end(recordStarts),
            [&](const char* start) { return line.compare(0, std::strlen(start), start) == 0; });
        if (!record) {
            result = line;
        }
    }
    return result;
}

void expectCataloguedFailure(const std::string& standardError) {
    const std::string line = failureLine(standardError);
    EXPECT_FALSE(matchingRows(line).empty())
        << "failure line in no row of docs/errors.md: " << line;
}
