#include "check/ByteEscape.h"

#include <array>
#include <cstddef>
#include <sstream>

#include "base/Utf8.h"

namespace {

// Gathers the output in a small buffer of its own and hands it to the stream
// a chunk at a time: escaping goes byte by byte, and a stream call per byte
// would cost more than the escaping itself.
class BufferedOut {
public:
    explicit BufferedOut(std::ostream& out) : out(out) {}
    BufferedOut(const BufferedOut&) = delete;
    BufferedOut& operator=(const BufferedOut&) = delete;
    ~BufferedOut() { out.write(buffer.data(), static_cast<std::streamsize>(used)); }

    void put(char c) {
        if (used == buffer.size()) {
            out.write(buffer.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
        buffer[used++] = c;
    }

    void put(std::string_view text) {
        for (const char c : text) {
            put(c);
        }
    }

    // `prefix`, then the byte as two upper-case hex digits.
    void putHex(std::string_view prefix, unsigned char byte) {
        static const char digits[] = "0123456789ABCDEF";
        put(prefix);
        put(digits[byte >> 4]);
        put(digits[byte & 0xF]);
    }

private:
    std::ostream& out;
    std::array<char, 4096> buffer;
    std::size_t used = 0;
};

// Calls `keep` with each well-formed UTF-8 sequence of `text` but a
// backslash, and `escape` with each other byte, in order.
template <class Keep, class Escape>
void forEachUtf8Piece(std::string_view text, const Keep& keep, const Escape& escape) {
    while (!text.empty()) {
        const std::size_t length = Utf8::sequenceLength(text);
        if (length == 0 || text[0] == '\\') {
            escape(static_cast<unsigned char>(text[0]));
            text.remove_prefix(1);
        } else {
            keep(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
}

// In valid UTF-8, C2 80 to C2 9F are the C1 controls U+0080 to U+009F.
bool isC1Control(std::string_view sequence) {
    return static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

bool isC0ControlOrDel(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// A well-formed UTF-8 sequence inside a JSON string.
void putJsonSequence(BufferedOut& out, std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (isC1Control(sequence)) {
        out.putHex("\\u00", static_cast<unsigned char>(sequence[1]));
    } else if (isC0ControlOrDel(lead)) {
        out.putHex("\\u00", lead);
    } else {
        if (lead == '"') {
            out.put('\\');
        }
        out.put(sequence);
    }
}

}  // namespace

void writeEscapedText(std::ostream& stream, std::string_view text) {
    BufferedOut out(stream);
    const auto escape = [&](unsigned char byte) { out.putHex("\\x", byte); };
    forEachUtf8Piece(
        text,
        [&](std::string_view sequence) {
            if (isC1Control(sequence) ||
                isC0ControlOrDel(static_cast<unsigned char>(sequence[0]))) {
                for (const char c : sequence) {
                    escape(static_cast<unsigned char>(c));
                }
            } else {
                out.put(sequence);
            }
        },
        escape);
}

void writeJsonString(std::ostream& stream, std::string_view text) {
    BufferedOut out(stream);
    out.put('"');
    // The backslash of an escaped byte takes JSON's own escape.
    forEachUtf8Piece(
        text, [&](std::string_view sequence) { putJsonSequence(out, sequence); },
        [&](unsigned char byte) { out.putHex("\\\\x", byte); });
    out.put('"');
}

std::string escapeText(std::string_view text) {
    std::ostringstream out;
    writeEscapedText(out, text);
    return out.str();
}

std::string escapeInvalidUtf8(std::string_view text) {
    std::ostringstream stream;
    {
        BufferedOut out(stream);
        forEachUtf8Piece(
            text, [&](std::string_view sequence) { out.put(sequence); },
            [&](unsigned char byte) { out.putHex("\\x", byte); });
    }
    return stream.str();
}
