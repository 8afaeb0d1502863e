#include "config/CfgFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string_view>

#include "base/ErrorReporting.h"
#include "base/FileUtils.h"
#include "base/InputFile.h"

namespace {

// Outside any recognised section; never a key of a loaded CfgFile.
constexpr SectionId UnknownSection("");

// Position of the first "=" without a backslash right before it, or npos.
std::string_view::size_type nameEnd(std::string_view line) {
    auto pos = line.find('=');
    while (pos != std::string_view::npos && pos > 0 && line[pos - 1] == '\\') {
        pos = line.find('=', pos + 1);
    }
    return pos;
}

// The first character alone decides what a line is.
CfgFile::Line classify(std::string_view text, std::uint64_t number) {
    CfgFile::Line line{CfgFile::Line::Property, number, text, {}, {}};
    if (text.empty()) {
        line.kind = CfgFile::Line::Empty;
    } else if (text[0] == ';') {
        line.kind = CfgFile::Line::Comment;
    } else if (text[0] == '[') {
        line.kind = CfgFile::Line::Header;
        const auto close = text.rfind(']');
        line.name = text.substr(1, close == std::string_view::npos ? close : close - 1);
    } else {
        const auto end = nameEnd(text);
        line.name = text.substr(0, end);
        line.value = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return line;
}

// Bounds of one expansion. Passes repeat until one changes nothing, which
// need not happen: a replacement may hold a name, even its own, as under a
// bundle directory named after a macro. Two limits, over all values of
// one configuration, make every expansion end. Expansion may add at most
// 64 MiB of text to the configuration, and passes after a value's second
// may scan at most 16 MiB in all.
// - Added text is what each value done so far grew by, plus what the text
//   about to be built for the value in progress, after any macro of any
//   pass, would add to that value. A value's own text is the
//   configuration's and never counts; a value that shrinks frees nothing
//   for the others. The size is checked before the text is allocated, and a
//   value holds at most three texts at once (the one before the pass, the
//   pass's current one and the one being built), so a runaway fails soon
//   and with little memory.
// - Later passes happen only when a replacement brought in a name the pass
//   had already gone past. Each of their macro steps counts the text it
//   scans, at least minStepBytes, so that a cycle of tiny texts ends soon
//   too, and a text of more than 16 MiB that needs a third pass fails at
//   once.
// A value that would exceed either fails as not terminating. Real values
// settle in two passes; a chain of 200 nested macros uses about half of the
// later passes' budget.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// A fuzzer meets runaway expansions by the thousand: bounds 1024 times
// smaller keep each of its runs quick (and its allocations small, which
// the sanitizer's allocator serves fastest) and take the same paths.
constexpr std::size_t boundDivisor = 1024;
#else
constexpr std::size_t boundDivisor = 1;
#endif
constexpr std::size_t maxAddedBytes = (std::size_t(64) << 20) / boundDivisor;
constexpr std::size_t maxLaterPassBytes = (std::size_t(16) << 20) / boundDivisor;
constexpr std::size_t minStepBytes = 64;
// A configuration is a few kilobytes; this leaves room for a million
// options and values of megabytes.
constexpr std::uint64_t maxCfgFileBytes = std::uint64_t(64) << 20;
// Enough of a value to recognise it in the one-line error.
constexpr std::size_t messageValueBytes = 80;

// The failures of reading are reported as failures of load, the function
// its callers see, wherever they are found.

// `error` is the system's text for why reading stopped.
ZeltError<std::runtime_error> readError(const std::string& path, const std::string& error) {
    return makeException(
        tstrings::any() << "Failed to read \"" << path << "\" file up to the end: " << error,
        SourceCodePos(__FILE__, "load", __LINE__));
}

ZeltError<std::runtime_error> tooLarge(const std::string& path) {
    return makeException(tstrings::any() << "Launcher config file \"" << path
                                         << "\" is larger than " << maxCfgFileBytes << " bytes",
                         SourceCodePos(__FILE__, "load", __LINE__));
}

// Reported as a failure of expandMacros, the function its callers see.
ZeltError<std::runtime_error> notTerminating(const std::string& value) {
    tstrings::any message;
    message << "Macro expansion of \"" << value.substr(0, messageValueBytes)
            << (value.size() > messageValueBytes ? "..." : "") << "\" does not terminate";
    return makeException(message, SourceCodePos(__FILE__, "expandMacros", __LINE__));
}

// What the values expanded so far have used of the bounds.
struct ExpansionUse {
    std::size_t added = 0;
    std::size_t laterPassBytes = 0;
};

// A macro ready to be found in many values.
struct Macro {
    const std::string& name;
    const std::string& replacement;
    tstrings::Occurrences occurrences;
};

// Whether a text of `kept` bytes and `count` replacements of
// `replacementSize` bytes stays within `maxSize`, computed without overflow.
bool fits(std::size_t kept, std::size_t count, std::size_t replacementSize, std::size_t maxSize) {
    return kept <= maxSize && (replacementSize == 0 || count <= (maxSize - kept) / replacementSize);
}

std::string expandValue(const std::string& value, const std::vector<Macro>& macros,
                        ExpansionUse& use) {
    // The largest text the value may become: its own size and what may
    // still be added.
    const std::size_t maxSize = value.size() + (maxAddedBytes - use.added);
    std::string text;                    // the result of the last changing pass
    const std::string* before = &value;  // the text the pass starts from
    for (int pass = 1;; ++pass) {
        std::string next;  // the pass's text once a macro occurred
        bool replaced = false;
        for (const Macro& macro : macros) {
            const std::string& current = replaced ? next : *before;
            if (pass > 2) {
                use.laterPassBytes += std::max(current.size(), minStepBytes);
                if (use.laterPassBytes > maxLaterPassBytes) {
                    throw notTerminating(value);
                }
            }
            const std::size_t count = macro.occurrences.count(current);
            if (count == 0) {
                continue;
            }
            const std::size_t kept = current.size() - count * macro.name.size();
            if (!fits(kept, count, macro.replacement.size(), maxSize)) {
                throw notTerminating(value);
            }
            next = macro.occurrences.replace(current, macro.replacement);
            replaced = true;
        }
        if (!replaced || next == *before) {
            use.added += before->size() > value.size() ? before->size() - value.size() : 0;
            return before == &value ? value : std::move(text);
        }
        text = std::move(next);
        before = &text;
    }
}

// What the open file is decides whether it is read: a FIFO would wait for
// a writer, and a device such as /dev/zero is an endless line.
void checkCfgFile(const std::string& path, const InputFile& file) {
    switch (file.kind()) {
        case InputFile::NotOpened:
            throw makeException(tstrings::any()
                                    << "Error opening \"" << path << "\" file: " << file.error(),
                                SourceCodePos(__FILE__, "load", __LINE__));
        case InputFile::Directory:
            // Some systems read a directory as data: its line is the same everywhere.
            throw readError(path, std::strerror(EISDIR));
        case InputFile::Other:
            throw makeException(
                tstrings::any() << "Launcher config file \"" << path << "\" is not a regular file",
                SourceCodePos(__FILE__, "load", __LINE__));
        case InputFile::Regular:
            if (file.size() > maxCfgFileBytes) {
                throw tooLarge(path);
            }
            return;
    }
}

}  // namespace

CfgFile CfgFile::load(const std::string& path, const LineObserver& observer) {
    InputFile file(path, maxCfgFileBytes);
    checkCfgFile(path, file);
    std::istream input(&file);
    try {
        return load(input, path, observer);
    } catch (const ZeltError<std::runtime_error>&) {
        // The stream only knows that reading stopped; the file knows why,
        // unless the stream stopped on its own, as when memory runs out.
        switch (file.failure()) {
            case InputFile::NoFailure:
                throw;
            case InputFile::ReadError:
                throw readError(path, file.error());
            case InputFile::BeyondLimit:  // grown past the limit since it was checked
                throw tooLarge(path);
        }
        throw;
    }
}

CfgFile CfgFile::load(std::istream& input, const std::string& path, const LineObserver& observer) {
    CfgFile result;
    SectionId section = UnknownSection;
    Properties pending;

    // Commits the pending properties: a later occurrence of a section
    // replaces the earlier one whole, but only when it yielded something.
    const auto commitSection = [&] {
        if (section == UnknownSection || pending.empty()) {
            return;
        }
        result.sections[section].swap(pending);
        section = UnknownSection;
        pending.clear();
    };
    // Only known names inside known sections count.
    const auto addProperty = [&](std::string_view name, std::string_view value) {
        if (section == UnknownSection) {
            return;
        }
        if (const std::optional<PropertyId> property = findName(PropertyName::all, name)) {
            pending[*property].emplace_back(value);
        }
    };

    std::uint64_t number = 0;
    for (std::string text; std::getline(input, text);) {
        const Line line = classify(text, ++number);
        if (observer) {
            observer(line);
        }
        if (line.kind == Line::Header) {
            if (text.find(']') == std::string::npos) {
                throw makeException(tstrings::any() << "Error parsing [" << path << "] file at "
                                                    << number << ": Missing ']' character",
                                    ZELT_SOURCE_POS);
            }
            commitSection();
            section = findName(SectionName::all, line.name).value_or(UnknownSection);
        } else if (line.kind == Line::Property) {
            addProperty(line.name, line.value);
        }
    }
    if (!input.eof()) {
        throw readError(path, lastCRTError());
    }
    commitSection();
    return result;
}

const CfgFile::Properties& CfgFile::getProperties(Id<SectionNameTag> section) const {
    const auto found = sections.find(section);
    return found == sections.end() ? empty : found->second;
}

const CfgFile::Properties::value_type* CfgFile::findProperty(Id<SectionNameTag> section,
                                                             Id<PropertyNameTag> property) const {
    const Properties& properties = getProperties(section);
    const auto found = properties.find(property);
    return found == properties.end() ? nullptr : &*found;
}

CfgFile& CfgFile::setPropertyValue(Id<SectionNameTag> section, Id<PropertyNameTag> property,
                                   const std::vector<std::string>& values) {
    sections[section][property] = values;
    return *this;
}

CfgFile CfgFile::expandMacros(const Macros& macros) const {
    std::vector<Macro> ready;
    for (const auto& [name, replacement] : macros) {
        ready.push_back(Macro{name, replacement, tstrings::Occurrences(name)});
    }
    ExpansionUse use;
    CfgFile result;
    for (const auto& [section, properties] : sections) {
        for (const auto& [property, values] : properties) {
            std::vector<std::string>& expanded = result.sections[section][property];
            expanded.reserve(values.size());
            for (const std::string& value : values) {
                expanded.push_back(expandValue(value, ready, use));
            }
        }
    }
    return result;
}

std::string CfgFile::asString(const Properties::value_type& entry) {
    return entry.second.empty() ? std::string() : entry.second.back();
}

std::string CfgFile::asPathList(const Properties::value_type& entry) {
    return join(entry.second, FileUtils::pathSeparator);
}

std::string join(const std::vector<std::string>& values, char separator) {
    return tstrings::join(values.begin(), values.end(), std::string(1, separator));
}
