/*
 * Reads files of the source tree for tests that hold the README and manual true. sourceText gives
 * a whole file's bytes, and fencedBlock picks from such text the lines of the first fenced block
 * of a kind after a heading.
 */
#include "testing/ManualText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/ChildProcess.h"

std::string sourceText(const std::string& path) {
    std::ifstream in(ZELT_SOURCE_DIR "/" + path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> fencedBlock(const std::string& text, const std::string& heading,
                                     const std::string& kind) {
    size_t at = text.find(heading);
    if (at != std::string::npos) {
        at = text.find("```" + kind + "\n", at + 1);
    }
    if (at == std::string::npos) {
        ADD_FAILURE() << "no ```" << kind << " block after " << heading;
        return {};
    }
    // Lines start after the fence line's newline and stop before the next "```", or at the text's
    // end when none follows.
    const size_t begin = text.find('\n', at) + 1;
    return lines(text.substr(begin, text.find("```", begin) - begin));
}
