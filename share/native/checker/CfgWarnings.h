#ifndef ZELT_CHECK_CFGWARNINGS_H
#define ZELT_CHECK_CFGWARNINGS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "config/CfgFile.h"

struct ConfigRead;

// Finds what in its configuration file keeps an application from starting,
// and what the launcher accepts silently but a packager almost never means.
// It follows the reader line by line, keeping track of which line each
// stored value came from, then looks at the values as macro expansion leaves
// them. A hostile file could hold millions of findings, so each kind is shown
// at most `shownPerKind` times, and one more finding counts the rest.
class CfgWarnings {
public:
    enum class Kind {
        CrLineEnd,
        UnknownSection,
        SectionAgain,
        BeforeFirstSection,
        UnknownProperty,
        NotReadHere,
        Unused,
        ValueAgain,
        Blanks,
        Nul,
        MacroLeft,
        MacroBrackets,
        MissingSplash,
        RelativeRuntime,
        MissingPathEntry,
        JoinedOptions,
        NoEntryPoint,
        Count
    };
    static constexpr std::size_t shownPerKind = 10;
    // The most findings() can hold.
    static constexpr std::size_t maxFindings =
        static_cast<std::size_t>(Kind::Count) * (shownPerKind + 1);

    explicit CfgWarnings(const std::string& path) : path(path) {}

    // The reader's line observer.
    void observe(const CfgFile::Line& line);

    // Once the file is read: the expanded values of the same configuration.
    void checkExpanded(const CfgFile& expandedCfgFile);

    // The findings shown, in the order found, then a count of each kind's rest.
    std::vector<Finding> findings() const;

private:
    typedef std::map<PropertyId, std::vector<std::uint64_t>> ValueLines;
    enum class Place { BeforeFirstSection, UnknownSection, KnownSection };

    void observeHeader(const CfgFile::Line& line);
    void observeProperty(const CfgFile::Line& line);
    void observeKnownProperty(const CfgFile::Line& line, PropertyId property);
    // Mirrors the reader: a later occurrence of a section that holds a known
    // property replaces the earlier one whole.
    void commitSection();
    // The line of the value at `index`, or 0 if unknown.
    std::uint64_t lineOf(SectionId section, PropertyId property, std::size_t index) const;
    // Builds the message only when the finding is shown.
    template <class MakeMessage>
    void warn(Kind kind, std::uint64_t line, const MakeMessage& makeMessage);
    // The checks of the expanded values, each of the values the launcher keeps.
    void checkMacroWords(const CfgFile& expandedCfgFile);
    void checkEntryPoint(const CfgFile& expandedCfgFile);
    void checkFiles(const CfgFile& expandedCfgFile);
    void checkPathEntries(const ConfigRead& read, const std::string& what,
                          const std::vector<std::string>& values, bool joined);
    void checkTovelOptions(const CfgFile& expandedCfgFile);

    std::string path;
    Place place = Place::BeforeFirstSection;
    SectionId section{""};
    ValueLines pending;
    std::map<SectionId, ValueLines> committed;
    std::map<SectionId, std::uint64_t> firstHeaderLine;
    std::vector<Finding> found;
    std::array<std::uint64_t, static_cast<std::size_t>(Kind::Count)> foundOfKind{};
};

#endif  // ZELT_CHECK_CFGWARNINGS_H
