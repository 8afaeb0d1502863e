#include "check/CfgWarnings.h"

#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileUtils.h"
#include "base/tstrings.h"
#include "launch/ConfigReads.h"
#include "launch/ZarnLauncher.h"

namespace {

const char macroNames[] = "$APPDIR, $BINDIR and $ROOTDIR";

std::string quoted(PropertyId property) {
    return "\"" + std::string(property.name()) + "\"";
}

// Where the launcher reads the property in the section; null when it does not.
const ConfigRead* findRead(SectionId section, PropertyId property) {
    for (const ConfigRead& read : ConfigReads::all) {
        if (read.section == section && read.property == property) {
            return &read;
        }
    }
    return nullptr;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view withoutCr(std::string_view text) {
    return !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The known name that `text` is, give or take blanks and letter case.
template <class Id, std::size_t N>
std::optional<Id> nearName(const Id (&names)[N], std::string_view text) {
    const std::string wanted = tstrings::toLower(std::string(trimBlanks(text)));
    for (const Id& id : names) {
        if (wanted == tstrings::toLower(id.name())) {
            return id;
        }
    }
    return std::nullopt;
}

bool isMacroChar(char c, bool first) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '_' || std::isalpha(byte) || (!first && std::isdigit(byte));
}

// Calls `visit` with each word that looks like a macro: "$", a letter or
// "_", then letters, digits and "_".
template <class Visit>
void forEachMacroLikeWord(std::string_view value, const Visit& visit) {
    for (auto pos = value.find('$'); pos != std::string_view::npos;
         pos = value.find('$', pos + 1)) {
        auto end = pos + 1;
        if (end == value.size() || !isMacroChar(value[end], true)) {
            continue;
        }
        while (end < value.size() && isMacroChar(value[end], false)) {
            ++end;
        }
        visit(value.substr(pos, end - pos));
    }
}

// What the warnings of each kind are about, for the line that counts those not shown.
const char* const kindSubjects[] = {
    "lines that end with a CR",
    "unknown sections",
    "sections given again",
    "lines before the first section",
    "unknown properties",
    "properties where the launcher does not read them",
    "single-valued properties given again",
    "values with leading or trailing blanks",
    "values that hold a NUL byte",
    "\"$\" words left in values after expansion",
    "missing splash files",
    "relative runtime directories",
};
static_assert(std::size(kindSubjects) == static_cast<std::size_t>(CfgWarnings::Kind::Count));

}  // namespace

template <class MakeMessage>
void CfgWarnings::warn(Kind kind, std::uint64_t line, const MakeMessage& makeMessage) {
    if (++foundOfKind[static_cast<std::size_t>(kind)] <= shownPerKind) {
        found.push_back(CheckWarning{makeMessage(), path, line});
    }
}

std::vector<CheckWarning> CfgWarnings::warnings() const {
    std::vector<CheckWarning> result = found;
    for (std::size_t kind = 0; kind < foundOfKind.size(); ++kind) {
        if (foundOfKind[kind] > shownPerKind) {
            const std::uint64_t rest = foundOfKind[kind] - shownPerKind;
            result.push_back(CheckWarning{
                std::to_string(rest) +
                    (rest == 1 ? " more warning about " : " more warnings about ") +
                    kindSubjects[kind] + (rest == 1 ? " is not shown" : " are not shown"),
                path, 0});
        }
    }
    return result;
}

void CfgWarnings::observe(const CfgFile::Line& line) {
    if (!line.text.empty() && line.text.back() == '\r') {
        warn(Kind::CrLineEnd, line.number, [] {
            return "the line ends with a CR, which the launcher keeps as part of the line";
        });
    }
    if (line.kind == CfgFile::Line::Header) {
        observeHeader(line);
    } else if (line.kind == CfgFile::Line::Property) {
        observeProperty(line);
    }
}

void CfgWarnings::observeHeader(const CfgFile::Line& line) {
    commitSection();
    const std::optional<SectionId> known = findName(SectionName::all, line.name);
    if (!known) {
        place = Place::UnknownSection;
        warn(Kind::UnknownSection, line.number, [&] {
            std::string message = "unknown section [" + std::string(line.name) +
                                  "]: the launcher ignores it and its lines";
            if (const auto near = nearName(SectionName::all, line.name)) {
                message += "; did you mean [" + std::string(near->name()) + "]?";
            }
            return message;
        });
        return;
    }
    place = Place::KnownSection;
    section = *known;
    const auto first = firstHeaderLine.emplace(section, line.number);
    if (!first.second) {
        warn(Kind::SectionAgain, line.number, [&] {
            return "section [" + std::string(section.name()) + "] given again (first at line " +
                   std::to_string(first.first->second) +
                   "): the later one replaces the earlier whole";
        });
    }
}

void CfgWarnings::observeProperty(const CfgFile::Line& line) {
    if (trimBlanks(withoutCr(line.text)).empty()) {
        return;
    }
    if (place == Place::BeforeFirstSection) {
        const bool byteOrderMark = line.number == 1 && line.text.substr(0, 3) == "\xEF\xBB\xBF";
        warn(Kind::BeforeFirstSection, line.number, [&] {
            return byteOrderMark ? "the file begins with a byte-order mark: the launcher takes it "
                                   "as part of the first line, which it then ignores"
                                 : "line before the first section: the launcher ignores it";
        });
        return;
    }
    if (place == Place::UnknownSection) {
        return;
    }
    if (const std::optional<PropertyId> property = findName(PropertyName::all, line.name)) {
        observeKnownProperty(line, *property);
        return;
    }
    warn(Kind::UnknownProperty, line.number, [&] {
        std::string message = "unknown property \"" + std::string(line.name) + "\"";
        if (line.name.size() == line.text.size()) {
            message += " (the line holds no \"=\")";
        }
        if (const auto near = nearName(PropertyName::all, line.name)) {
            message += trimBlanks(line.name) == near->name()
                           ? std::string(": blanks around \"=\" belong to the name")
                           : "; did you mean \"" + std::string(near->name()) + "\"?";
        }
        return message + "; the launcher ignores the line";
    });
}

void CfgWarnings::observeKnownProperty(const CfgFile::Line& line, PropertyId property) {
    std::vector<std::uint64_t>& lines = pending[property];
    lines.push_back(line.number);
    const ConfigRead* read = findRead(section, property);
    if (read == nullptr) {
        warn(Kind::NotRead, line.number, [&] {
            std::string message = "the launcher does not read " + quoted(property) +
                                  " in section [" + section.name() + "]";
            for (const ConfigRead& elsewhere : ConfigReads::all) {
                if (elsewhere.property == property) {
                    message += "; it reads it in [" + std::string(elsewhere.section.name()) + "]";
                }
            }
            return message;
        });
    } else if (!read->everyValue && lines.size() > 1) {
        warn(Kind::ValueAgain, line.number, [&] {
            return quoted(property) + " given again (first at line " +
                   std::to_string(lines.front()) + "): only the last value counts";
        });
    }
    // Also where the launcher does not read it: a NUL is never meant, and the
    // property may be moved to where it counts.
    if (line.value.find('\0') != std::string_view::npos) {
        warn(Kind::Nul, line.number, [&] {
            return "the value of " + quoted(property) +
                   " holds a NUL byte: the runtime receives an argument only up to it, and a "
                   "path that holds it names no file";
        });
    }
    const std::string_view value = withoutCr(line.value);
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) {
        warn(Kind::Blanks, line.number, [&] {
            return "the value of " + quoted(property) +
                   " has leading or trailing blanks, which the launcher keeps";
        });
    }
}

void CfgWarnings::commitSection() {
    if (place == Place::KnownSection && !pending.empty()) {
        committed[section].swap(pending);
    }
    pending.clear();
}

void CfgWarnings::checkExpanded(const CfgFile& expandedCfgFile) {
    commitSection();
    for (const SectionId& known : SectionName::all) {
        for (const auto& entry : expandedCfgFile.getProperties(known)) {
            // A lambda cannot capture a structured binding.
            const PropertyId& property = entry.first;
            const std::vector<std::string>& values = entry.second;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::uint64_t line = lineOf(known, property, i);
                forEachMacroLikeWord(values[i], [&](std::string_view word) {
                    warn(Kind::MacroLeft, line, [&] {
                        return "\"" + std::string(word) + "\" is left in the value of " +
                               quoted(property) + " after expansion; the macros are " + macroNames;
                    });
                });
            }
        }
    }
    if (const auto* splash = ConfigReads::splash.in(expandedCfgFile)) {
        const std::string path = CfgFile::asString(*splash);
        if (!FileUtils::isFileExists(path)) {
            const ConfigRead& read = ConfigReads::splash;
            warn(Kind::MissingSplash,
                 lineOf(read.section, read.property, splash->second.size() - 1),
                 [&] { return missingSplashWarning(path); });
        }
    }
    if (const auto* runtime = ConfigReads::runtimeDir.in(expandedCfgFile)) {
        const std::string dir = CfgFile::asString(*runtime);
        if (dir.empty() || !FileUtils::isDirSeparator(dir[0])) {
            const ConfigRead& read = ConfigReads::runtimeDir;
            warn(Kind::RelativeRuntime,
                 lineOf(read.section, read.property, runtime->second.size() - 1), [&] {
                     return "relative " + quoted(read.property) + " \"" + dir +
                            "\": the runtime is looked for from the current directory, not the "
                            "bundle";
                 });
        }
    }
}

std::uint64_t CfgWarnings::lineOf(SectionId section, PropertyId property, std::size_t index) const {
    const auto lines = committed.find(section);
    if (lines == committed.end()) {
        return 0;
    }
    const auto values = lines->second.find(property);
    return values != lines->second.end() && index < values->second.size() ? values->second[index]
                                                                          : 0;
}
