#ifndef ZELT_TESTING_UNESCAPE_H
#define ZELT_TESTING_UNESCAPE_H

#include <string>

// The bytes that a text escaped by the checker stands for: each "\xHH" is
// one byte. The checker escapes every backslash too, which makes this exact.
std::string unescape(const std::string& text);

#endif  // ZELT_TESTING_UNESCAPE_H
