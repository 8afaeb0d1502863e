/*
 * Checks a launcher configuration file in two passes. observe() is called with each line as the
 * reader goes; it tracks the current section and records, per section and property, the line
 * number of each value. checkExpanded() then runs once on the macro-expanded configuration and
 * uses those recorded lines to place its findings. Every finding goes through warn(), which counts
 * each kind but keeps at most shownPerKind of them; findings() returns those kept, plus one
 * summary finding for each kind that went over. The calls must come in that order, since
 * checkExpanded() commits the last section's lines, which lineOf() reads.
 */
#include "check/CfgWarnings.h"

#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileUtils.h"
#include "base/tstrings.h"
#include "launch/AppLauncher.h"
#include "launch/ConfigReads.h"
#include "launch/ZarnLauncher.h"

namespace {

// Only space and tab count as blanks; trimBlanks and isBlank use the same set.
const char blanks[] = " \t";

// "$APPDIR, $BINDIR and $ROOTDIR"
std::string macroNames() {
    std::string names;
    const std::size_t count = std::size(BundleMacro::all);
    for (std::size_t i = 0; i < count; ++i) {
        // With three macros the separators are "", ", " and " and ", which gives the example
        // above; with two it is "A and B", and with one just the name.
        names += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + std::string(BundleMacro::all[i]);
    }
    return names;
}

std::string quoted(PropertyId property) {
    return "\"" + std::string(property.name()) + "\"";
}

// True when some section has a read of the property; this tells an unused property apart from one
// that is read only in another section.
bool isReadAnywhere(PropertyId property) {
    for (const ConfigRead& read : ConfigReads::all) {
        if (read.property == property) {
            return true;
        }
    }
    return false;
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

// Drops one trailing CR, which the launcher keeps in the line. The CR gets its own finding, so the
// value checks look past it.
std::string_view withoutCr(std::string_view text) {
    return !text.empty() && text.back() == '\r' ? text.substr(0, text.size() - 1) : text;
}

std::string_view trimBlanks(std::string_view text) {
    return tstrings::trim(text, blanks);
}

// The part of `text` that the runtime receives, which reads it as a
// zero-terminated text.
std::string_view upToNul(std::string_view text) {
    // With no NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

// The known name that `text` is, give or take blanks and letter case.
template <class Id, std::size_t N>
std::optional<Id> nearName(const Id (&names)[N], std::string_view text) {
    // Called only after an exact lookup failed, so a match means the text differs from a known
    // name only in letter case or surrounding blanks, e.g. " Foo" finds a known name "foo".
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
    // A digit may follow the "$" later in the name but cannot come first, so "$1" is never
    // reported.
    return c == '_' || std::isalpha(byte) || (!first && std::isdigit(byte));
}

// Calls `visit` with each word that looks like a macro: "$", a letter or
// "_", then letters, digits and "_".
template <class Visit>
void forEachMacroLikeWord(std::string_view value, const Visit& visit) {
    for (auto pos = value.find('$'); pos != std::string_view::npos;
         pos = value.find('$', pos + 1)) {
        auto end = pos + 1;
        // A "$" not followed by a letter or "_" is skipped, so "${APPDIR}" and "$(APPDIR)" yield
        // nothing here and are left to forEachBracketedMacro; in "$$X" only the second "$" starts
        // a word, "$X".
        if (end == value.size() || !isMacroChar(value[end], true)) {
            continue;
        }
        while (end < value.size() && isMacroChar(value[end], false)) {
            ++end;
        }
        visit(value.substr(pos, end - pos));
    }
}

// Calls `visit` with each bundle macro written in brackets, "${APPDIR}" or
// "$(APPDIR)", and the macro as it must be written.
template <class Visit>
void forEachBracketedMacro(std::string_view value, const Visit& visit) {
    for (const char* macro : BundleMacro::all) {
        // Each entry of BundleMacro::all starts with "$", which is dropped to build the bracketed
        // spellings: "$APPDIR" gives "${APPDIR}" and "$(APPDIR)".
        const std::string name(macro + 1);
        for (const std::string& written : {"${" + name + "}", "$(" + name + ")"}) {
            // The search resumes after the whole match, so each occurrence is visited once.
            for (auto pos = value.find(written); pos != std::string_view::npos;
                 pos = value.find(written, pos + written.size())) {
                visit(value.substr(pos, written.size()), macro);
            }
        }
    }
}

// A blank followed by "-" inside the value, as in "-Xmx1g -Xss2m"; a blank
// within one option, as in "-Dtitle=My App", is no second option.
bool holdsSeveralOptions(std::string_view value) {
    // Only the part before a NUL counts, since that is what the runtime receives. Trimming keeps a
    // leading blank from counting, and the scan starts at 1 because the first character has no
    // character before it. For "-Xmx1g -Xss2m", the "-" at index 7 follows the blank at index 6.
    const std::string_view options = trimBlanks(upToNul(value));
    for (std::size_t i = 1; i < options.size(); ++i) {
        if (options[i] == '-' && isBlank(options[i - 1])) {
            return true;
        }
    }
    return false;
}

// The code of each kind, and what its findings are about, for the line that
// counts those not shown.
struct KindInfo {
    FindingCode code;
    const char* subject;
};
// Indexed by Kind, so the order of the entries must follow the enum's order; the static_assert
// below checks only the count.
constexpr KindInfo kinds[] = {
    {FindingCodes::crLineEnd, "lines that end with a CR"},
    {FindingCodes::unknownSection, "unknown sections"},
    {FindingCodes::sectionAgain, "sections given again"},
    {FindingCodes::beforeFirstSection, "lines before the first section"},
    {FindingCodes::unknownProperty, "unknown properties"},
    {FindingCodes::notReadHere, "properties where the launcher does not read them"},
    {FindingCodes::unusedProperty, "properties the launcher never reads"},
    {FindingCodes::valueAgain, "single-valued properties given again"},
    {FindingCodes::valueBlanks, "values with leading or trailing blanks"},
    {FindingCodes::valueNul, "values that hold a NUL byte"},
    {FindingCodes::unknownMacro, "\"$\" words left in values after expansion"},
    {FindingCodes::macroBrackets, "bundle macros in brackets"},
    {FindingCodes::missingSplash, "missing splash files"},
    {FindingCodes::relativeRuntime, "relative runtime directories"},
    {FindingCodes::missingPathEntry, "missing path entries"},
    {FindingCodes::joinedOptions, "values that hold more than one option"},
    {FindingCodes::noEntryPoint, "missing entry points"},
};
static_assert(std::size(kinds) == static_cast<std::size_t>(CfgWarnings::Kind::Count));

const char* severityNoun(Severity severity, bool plural) {
    switch (severity) {
        // Note falls out of the switch to the final return.
        case Severity::Error:
            return plural ? "errors" : "error";
        case Severity::Warning:
            return plural ? "warnings" : "warning";
        case Severity::Note:
            break;
    }
    return plural ? "notes" : "note";
}

}  // namespace

template <class MakeMessage>
void CfgWarnings::warn(Kind kind, std::uint64_t line, const MakeMessage& makeMessage) {
    const auto index = static_cast<std::size_t>(kind);
    // The count grows with every finding, shown or not, so that findings() can report the rest.
    // makeMessage runs only for the first shownPerKind findings of a kind, so a file with millions
    // of findings builds only a few messages.
    if (++foundOfKind[index] <= shownPerKind) {
        found.push_back(Finding{kinds[index].code, makeMessage(), path, line});
    }
}

std::vector<Finding> CfgWarnings::findings() const {
    std::vector<Finding> result = found;
    for (std::size_t kind = 0; kind < foundOfKind.size(); ++kind) {
        if (foundOfKind[kind] > shownPerKind) {
            const std::uint64_t rest = foundOfKind[kind] - shownPerKind;
            const FindingCode code = kinds[kind].code;
            result.push_back(Finding{code,
                                     std::to_string(rest) + " more " +
                                         severityNoun(code.severity, rest != 1) + " about " +
                                         kinds[kind].subject +
                                         (rest == 1 ? " is not shown" : " are not shown"),
                                     path, 0});
        }
    }
    return result;
}

void CfgWarnings::observe(const CfgFile::Line& line) {
    // Checked on the raw text of every line, whatever its kind, before the header or property
    // checks.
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
    // Commits the lines gathered for the previous section before `section` changes, so they are
    // filed under the section they came from.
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
        // `section` keeps its old value, but `place` makes observeProperty skip the lines that
        // follow, which this one warning covers.
        return;
    }
    place = Place::KnownSection;
    section = *known;
    // On a repeat, emplace keeps the first line number, so the message points to the first
    // occurrence.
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
    // Blank lines, including one that holds only blanks or a CR, are not reported.
    if (trimBlanks(withoutCr(line.text)).empty()) {
        return;
    }
    if (place == Place::BeforeFirstSection) {
        // Only a first line that starts with these three bytes gets the byte-order-mark message.
        const bool byteOrderMark = line.number == 1 && line.text.substr(0, 3) == "\xEF\xBB\xBF";
        warn(Kind::BeforeFirstSection, line.number, [&] {
            return byteOrderMark ? "the file begins with a byte-order mark: the launcher takes it "
                                   "as part of the first line, which it then ignores"
                                 : "line before the first section: the launcher ignores it";
        });
        return;
    }
    if (place == Place::UnknownSection) {
        // The unknown header was already reported, so its lines add nothing.
        return;
    }
    if (const std::optional<PropertyId> property = findName(PropertyName::all, line.name)) {
        observeKnownProperty(line, *property);
        return;
    }
    warn(Kind::UnknownProperty, line.number, [&] {
        std::string message = "unknown property \"" + std::string(line.name) + "\"";
        // When the name spans the whole text, no "=" split the line.
        if (line.name.size() == line.text.size()) {
            message += " (the line holds no \"=\")";
        }
        if (const auto near = nearName(PropertyName::all, line.name)) {
            // nearName already ignores letter case, so equality after trimming means that only
            // blanks around "=" differ. Otherwise the case differs, and the known name is offered.
            message += trimBlanks(line.name) == near->name()
                           ? std::string(": blanks around \"=\" belong to the name")
                           : "; did you mean \"" + std::string(near->name()) + "\"?";
        }
        return message + "; the launcher ignores the line";
    });
}

void CfgWarnings::observeKnownProperty(const CfgFile::Line& line, PropertyId property) {
    // The line of every value of a known property is recorded, in order, even when the launcher
    // does not read it here, because lineOf takes the i-th recorded line as the line of the i-th
    // stored value.
    std::vector<std::uint64_t>& lines = pending[property];
    lines.push_back(line.number);
    const ConfigRead* read = findRead(section, property);
    // Three cases, at most one of them reported: read in no section at all, read only in other
    // sections, or read here but single-valued and given again.
    if (read == nullptr && !isReadAnywhere(property)) {
        warn(Kind::Unused, line.number, [&] {
            return "the launcher does not read " + quoted(property) + ": the line has no effect";
        });
    } else if (read == nullptr) {
        warn(Kind::NotReadHere, line.number, [&] {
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
    // The CR was already reported, so a value ending in "x\r" is not also called blank-ended.
    const std::string_view value = withoutCr(line.value);
    if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) {
        warn(Kind::Blanks, line.number, [&] {
            return "the value of " + quoted(property) +
                   " has leading or trailing blanks, which the launcher keeps";
        });
    }
}

void CfgWarnings::commitSection() {
    // Commits only from a known section that recorded something. On a repeated section the swap
    // leaves the earlier lines in pending, and the clear below drops them, so the later occurrence
    // replaces the earlier one whole.
    if (place == Place::KnownSection && !pending.empty()) {
        committed[section].swap(pending);
    }
    pending.clear();
}

void CfgWarnings::checkExpanded(const CfgFile& expandedCfgFile) {
    // The last section is never followed by a header, so its lines are committed here before
    // lineOf needs them. The order of the checks below is the order of their findings.
    commitSection();
    checkMacroWords(expandedCfgFile);
    checkEntryPoint(expandedCfgFile);
    checkFiles(expandedCfgFile);
    checkTovelOptions(expandedCfgFile);
}

void CfgWarnings::checkMacroWords(const CfgFile& expandedCfgFile) {
    // Every known section and every stored value is scanned, whether or not the launcher reads the
    // property there.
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
                               quoted(property) + " after expansion; the macros are " +
                               macroNames();
                    });
                });
                forEachBracketedMacro(values[i], [&](std::string_view written, const char* macro) {
                    warn(Kind::MacroBrackets, line, [&] {
                        return "\"" + std::string(written) + "\" in the value of " +
                               quoted(property) + " is no macro and stays as it is; write " + macro;
                    });
                });
            }
        }
    }
}

void CfgWarnings::checkEntryPoint(const CfgFile& expandedCfgFile) {
    const ConfigRead* const entryPoints[] = {&ConfigReads::mainClass, &ConfigReads::mainModule,
                                             &ConfigReads::mainArchive};
    for (const ConfigRead* read : entryPoints) {
        if (read->in(expandedCfgFile) != nullptr) {
            return;
        }
    }
    warn(Kind::NoEntryPoint, 0, [] {
        return "no \"app.mainclass\", \"app.mainmodule\" or \"app.maintvar\" in section "
               "[Application]: the runtime starts with nothing to run";
    });
}

void CfgWarnings::checkFiles(const CfgFile& expandedCfgFile) {
    if (const auto* classPath = ConfigReads::classPath.in(expandedCfgFile)) {
        checkPathEntries(ConfigReads::classPath, "class path", classPath->second, true);
    }
    if (const auto* modulePath = ConfigReads::modulePath.in(expandedCfgFile)) {
        checkPathEntries(ConfigReads::modulePath, "module path", modulePath->second, false);
    }
    if (const auto* splash = ConfigReads::splash.in(expandedCfgFile)) {
        const std::string path = CfgFile::asString(*splash);
        if (!FileUtils::isFileExists(path)) {
            const ConfigRead& read = ConfigReads::splash;
            // The finding points at the line of the last stored value.
            warn(Kind::MissingSplash,
                 lineOf(read.section, read.property, splash->second.size() - 1),
                 [&] { return missingSplashWarning(path); });
        }
    }
    if (const auto* runtime = ConfigReads::runtimeDir.in(expandedCfgFile)) {
        const std::string dir = CfgFile::asString(*runtime);
        // An empty value, or one that does not start with a directory separator, counts as
        // relative.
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

// The runtime splits a path at its ":" and receives it up to a NUL. Joined:
// the values make one path, as the class path does, so a NUL in one cuts
// the values after it as well.
void CfgWarnings::checkPathEntries(const ConfigRead& read, const std::string& what,
                                   const std::vector<std::string>& values, bool joined) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string_view received = upToNul(values[i]);
        std::vector<std::string> entries;
        // SkipEmpty makes "a::b" give "a" and "b", so empty entries are never reported.
        tstrings::split(entries, std::string(received), std::string(1, FileUtils::pathSeparator),
                        tstrings::SkipEmpty);
        for (const std::string& entry : entries) {
            if (!FileUtils::isFileExists(entry)) {
                warn(Kind::MissingPathEntry, lineOf(read.section, read.property, i),
                     [&] { return what + " entry \"" + entry + "\" does not exist"; });
            }
        }
        // Joined: for the values "a:b\0c" and "d", the entries "a" and "b" are checked and then
        // the loop stops, because the runtime receives nothing after the NUL. Not joined: "d" is
        // still checked.
        if (joined && received.size() != values[i].size()) {
            return;
        }
    }
}

void CfgWarnings::checkTovelOptions(const CfgFile& expandedCfgFile) {
    const ConfigRead& read = ConfigReads::tovelOptions;
    const auto* options = read.in(expandedCfgFile);
    if (options == nullptr) {
        return;
    }
    // Each value is checked on its own, and its finding points at that value's line.
    for (std::size_t i = 0; i < options->second.size(); ++i) {
        if (holdsSeveralOptions(options->second[i])) {
            warn(Kind::JoinedOptions, lineOf(read.section, read.property, i), [&] {
                return "the value of " + quoted(read.property) +
                       " holds more than one option, which the runtime receives as one argument; "
                       "give each option a line of its own";
            });
        }
    }
}

std::uint64_t CfgWarnings::lineOf(SectionId section, PropertyId property, std::size_t index) const {
    // Returns 0 when the section, the property or a line for that index was never recorded.
    const auto lines = committed.find(section);
    if (lines == committed.end()) {
        return 0;
    }
    const auto values = lines->second.find(property);
    return values != lines->second.end() && index < values->second.size() ? values->second[index]
                                                                          : 0;
}
