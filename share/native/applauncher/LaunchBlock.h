#ifndef ZELT_LAUNCH_LAUNCHBLOCK_H
#define ZELT_LAUNCH_LAUNCHBLOCK_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/XeloLaunch.h"

namespace LaunchBlock {

// The launch block of the runtime library at `libraryPath` and the
// `arguments` its entry point receives: returns the block's size and, given
// a block, fills it. One routine for both, so that sizing and filling cannot
// disagree about the layout. Throws when the size does not fit in 32 bits.
// The request holds its texts as strings; views let a test size a block
// larger than the memory it has. Both kinds are compiled with the request
// in ZarnLauncher.cpp, the file its trace records and failures name.
template <class Text>
int32_t initZarnlLauncherData(ZarnlLauncherData* data, std::string_view libraryPath,
                              const std::vector<Text>& arguments);

extern template int32_t initZarnlLauncherData(ZarnlLauncherData*, std::string_view,
                                              const std::vector<std::string>&);
extern template int32_t initZarnlLauncherData(ZarnlLauncherData*, std::string_view,
                                              const std::vector<std::string_view>&);

}  // namespace LaunchBlock

#endif  // ZELT_LAUNCH_LAUNCHBLOCK_H
