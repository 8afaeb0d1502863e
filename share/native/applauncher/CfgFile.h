#ifndef ZELT_CONFIG_CFGFILE_H
#define ZELT_CONFIG_CFGFILE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The launcher configuration: named sections of named properties, each
// property holding its values in file order. Names come from a closed
// vocabulary (SectionName, PropertyName below); everything else in the file
// is skipped.
class CfgFile {
public:
    struct SectionNameTag {};
    struct PropertyNameTag {};

    // A typed name pointing to a static text. The tag keeps section and
    // property names apart; comparison is by text, never by pointer.
    template <class Tag>
    class Id {
    public:
        explicit constexpr Id(const char* name) : text(name) {}

        constexpr const char* name() const { return text; }

        // strcmp orders by unsigned bytes, and a prefix before its extensions.
        bool operator==(const Id& other) const { return std::strcmp(text, other.text) == 0; }
        bool operator<(const Id& other) const { return std::strcmp(text, other.text) < 0; }

    private:
        const char* text;
    };

    typedef std::map<Id<PropertyNameTag>, std::vector<std::string>> Properties;
    typedef std::map<std::string, std::string> Macros;

    // One line of a configuration as the reader classified it.
    struct Line {
        enum Kind { Empty, Comment, Header, Property };
        Kind kind;
        std::uint64_t number;    // 1-based, every line counted
        std::string_view text;   // the whole line, without its LF
        std::string_view name;   // Header: the section text; Property: the name
        std::string_view value;  // Property: the value
    };
    // Called for every line, in order, before the reader acts on it.
    using LineObserver = std::function<void(const Line&)>;

    CfgFile() = default;

    // Opens the file, then reads it as the stream form does. Throws the
    // program's error, before reading any of it, when the file cannot be
    // opened or is not a regular file of at most 64 MiB (a directory gets
    // the read failure's line); and when reading fails or goes past 64 MiB.
    static CfgFile load(const std::string& path, const LineObserver& observer = nullptr);
    // Reads a configuration from `input`; `path` is used only in messages.
    // Throws the program's error when a section header lacks its "]", or
    // reading stops before the end of the input. A header without "]" is
    // observed as a Header whose name is the text after "[".
    static CfgFile load(std::istream& input, const std::string& path,
                        const LineObserver& observer = nullptr);

    // The section's properties, or one shared empty map when it is absent.
    const Properties& getProperties(Id<SectionNameTag> section) const;

    // The property's entry in the section, its name with its values; null
    // when the property is not set there.
    const Properties::value_type* findProperty(Id<SectionNameTag> section,
                                               Id<PropertyNameTag> property) const;

    // Replaces all values of the property, creating the section if needed.
    CfgFile& setPropertyValue(Id<SectionNameTag> section, Id<PropertyNameTag> property,
                              const std::vector<std::string>& values);

    // A copy in which every value has the macro names replaced, pass after
    // pass, until a pass changes nothing. Throws the program's error for a
    // value whose expansion does not settle within the bounds in CfgFile.cpp.
    CfgFile expandMacros(const Macros& macros) const;

    // The last value; empty when the entry has none.
    static std::string asString(const Properties::value_type& entry);

    // The values joined with FileUtils::pathSeparator.
    static std::string asPathList(const Properties::value_type& entry);

private:
    std::map<Id<SectionNameTag>, Properties> sections;
    Properties empty;
};

std::string join(const std::vector<std::string>& values, char separator);

using SectionId = CfgFile::Id<CfgFile::SectionNameTag>;
using PropertyId = CfgFile::Id<CfgFile::PropertyNameTag>;

// The names, defined here so that tables of them need no construction at
// start-up.
namespace SectionName {
inline constexpr SectionId Application("Application");
inline constexpr SectionId TovelOptions("TovelOptions");
inline constexpr SectionId AppVornTovelOptions("AppVornTovelOptions");
inline constexpr SectionId AppVornGenerateCacheTovelOptions("AppVornGenerateCacheTovelOptions");
inline constexpr SectionId ArgOptions("ArgOptions");
// Every section name the reader knows.
inline constexpr SectionId all[] = {
    Application, TovelOptions, AppVornTovelOptions, AppVornGenerateCacheTovelOptions, ArgOptions,
};
}  // namespace SectionName

namespace PropertyName {
inline constexpr PropertyId version("app.version");
inline constexpr PropertyId maintvar("app.maintvar");
inline constexpr PropertyId mainmodule("app.mainmodule");
inline constexpr PropertyId mainclass("app.mainclass");
inline constexpr PropertyId classpath("app.classpath");
inline constexpr PropertyId modulepath("app.modulepath");
inline constexpr PropertyId runtime("app.runtime");
inline constexpr PropertyId splash("app.splash");
inline constexpr PropertyId memory("app.memory");
inline constexpr PropertyId arguments("arguments");
inline constexpr PropertyId tovelOptions("tovel-options");
// Every property name the reader knows.
inline constexpr PropertyId all[] = {
    version, maintvar, mainmodule, mainclass, classpath,    modulepath,
    runtime, splash,   memory,     arguments, tovelOptions,
};
}  // namespace PropertyName

// The name among `names` whose text is exactly `text`, if there is one.
template <class Name, std::size_t N>
std::optional<Name> findName(const Name (&names)[N], std::string_view text) {
    for (const Name& name : names) {
        if (text == name.name()) {
            return name;
        }
    }
    return std::nullopt;
}

#endif  // ZELT_CONFIG_CFGFILE_H
