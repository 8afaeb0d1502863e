#ifndef ZELT_LAUNCH_CONFIGREADS_H
#define ZELT_LAUNCH_CONFIGREADS_H

#include "config/CfgFile.h"

// What the launcher reads of its configuration, and where: the request reads
// these properties (ZarnLauncher.cpp) and the application launcher the
// runtime directory (AppLauncher.cpp), each through its entry here, so that
// the bundle checker's view of them cannot drift from the reading.
struct ConfigRead {
    SectionId section;
    PropertyId property;
    bool everyValue;  // false: only the last value counts

    const CfgFile::Properties::value_type* in(const CfgFile& cfg) const {
        return cfg.findProperty(section, property);
    }
};

namespace ConfigReads {
inline constexpr ConfigRead modulePath{SectionName::Application, PropertyName::modulepath, true};
inline constexpr ConfigRead classPath{SectionName::Application, PropertyName::classpath, true};
inline constexpr ConfigRead splash{SectionName::Application, PropertyName::splash, false};
inline constexpr ConfigRead tovelOptions{SectionName::TovelOptions, PropertyName::tovelOptions,
                                         true};
inline constexpr ConfigRead mainModule{SectionName::Application, PropertyName::mainmodule, false};
inline constexpr ConfigRead mainClass{SectionName::Application, PropertyName::mainclass, false};
inline constexpr ConfigRead mainArchive{SectionName::Application, PropertyName::maintvar, false};
inline constexpr ConfigRead arguments{SectionName::ArgOptions, PropertyName::arguments, true};
inline constexpr ConfigRead runtimeDir{SectionName::Application, PropertyName::runtime, false};
// All of them.
inline constexpr ConfigRead all[] = {
    modulePath, classPath,   splash,    tovelOptions, mainModule,
    mainClass,  mainArchive, arguments, runtimeDir,
};
}  // namespace ConfigReads

#endif  // ZELT_LAUNCH_CONFIGREADS_H
