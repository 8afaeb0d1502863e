# Cross build for macOS 11.0 and later on one architecture, ZELT_MACOS_ARCH
# (arm64 or x86_64), without a Mac or an SDK. CMake takes its Darwin branch
# as on a Mac.
#
# Zig compiles: it carries macOS's C headers, libc++ and the stubs of
# libSystem. LLVM's ld64.lld links, driven by clang: Zig 0.11's own Mach-O
# linker takes no exported-symbols list and leaves default-visibility
# functions out of the export trie. The link sees a system root made in the
# build tree of Zig's libSystem stub and our Cocoa stub, and Zig's static
# libc++, libc++abi and compiler-rt for the target.
#   ZIG       the zig executable (default /opt/zig-0.11.0/zig)
#   ZELT_MACOS_CLANG  the link driver (default clang)
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20.0)
set(CMAKE_SYSTEM_PROCESSOR ${ZELT_MACOS_ARCH})
# The oldest macOS the programs run on: the compilers' target and the
# minimum version the linker records.
set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELT_MACOS_ARCH ZIG ZELT_MACOS_CLANG)

if(ZELT_MACOS_ARCH STREQUAL "arm64")
  set(zig_target aarch64-macos.${CMAKE_OSX_DEPLOYMENT_TARGET})
elseif(ZELT_MACOS_ARCH STREQUAL "x86_64")
  set(zig_target x86_64-macos.${CMAKE_OSX_DEPLOYMENT_TARGET})
else()
  message(FATAL_ERROR "ZELT_MACOS_ARCH must be arm64 or x86_64, not \"${ZELT_MACOS_ARCH}\"")
endif()
if(NOT ZIG)
  set(ZIG /opt/zig-0.11.0/zig)
endif()
if(NOT ZELT_MACOS_CLANG)
  set(ZELT_MACOS_CLANG clang)
endif()
find_program(zelt_macos_clang ${ZELT_MACOS_CLANG} REQUIRED NO_CMAKE_FIND_ROOT_PATH)
execute_process(COMMAND ${ZIG} env OUTPUT_VARIABLE zig_env COMMAND_ERROR_IS_FATAL ANY)
string(JSON zig_lib_dir GET "${zig_env}" lib_dir)

set(tools ${CMAKE_BINARY_DIR}/zig-macos)
set(sysroot ${tools}/sdk)
file(MAKE_DIRECTORY ${sysroot}/usr/lib ${sysroot}/System/Library/Frameworks/Cocoa.framework)
file(COPY_FILE ${zig_lib_dir}/libc/darwin/libSystem.11.tbd ${sysroot}/usr/lib/libSystem.tbd
  ONLY_IF_DIFFERENT)
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/macos-sdk/Cocoa.tbd
  ${sysroot}/System/Library/Frameworks/Cocoa.framework/Cocoa.tbd ONLY_IF_DIFFERENT)

# Zig builds the C++ runtime for the target on its first C++ link, in its own
# cache, and names the archives it links in its verbose output.
file(WRITE ${tools}/probe.cpp "int main() { return 0; }\n")
execute_process(COMMAND ${ZIG} c++ -target ${zig_target} -O2 -v probe.cpp -o probe
  WORKING_DIRECTORY ${tools} ERROR_VARIABLE probe_log COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^ \n]*/lib(compiler_rt|c\\+\\+abi|c\\+\\+)\\.a" cxx_runtime "${probe_log}")
list(REMOVE_DUPLICATES cxx_runtime)
list(LENGTH cxx_runtime found)
if(NOT found EQUAL 3)
  message(FATAL_ERROR "Zig named no C++ runtime archives for ${zig_target}:\n${probe_log}")
endif()
list(JOIN cxx_runtime " " cxx_runtime)

# One driver per language: Zig whenever a source is compiled (without the
# linker's -v of CMake's probe, which Zig refuses), clang with ld64.lld for a
# link of object files. Zig emits debug information unless told otherwise,
# and the linker would then name every object file by its path in the build:
# as with clang, only a -g of the build's own adds it.
foreach(mode cc c++)
  file(WRITE ${tools}/${mode} "#!/bin/sh
for arg; do
    case $arg in
    -c|-E|-M|-MM|*.c|*.cpp|*.cc|*.cxx)
        for arg; do shift; [ \"$arg\" = -Wl,-v ] || set -- \"$@\" \"$arg\"; done
        exec '${ZIG}' ${mode} -target ${zig_target} -g0 \"$@\" ;;
    esac
done
exec '${zelt_macos_clang}' --target=${ZELT_MACOS_ARCH}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET} -fuse-ld=lld \\
    -isysroot '${sysroot}' -nostdlib++ \"$@\" ${cxx_runtime}
")
endforeach()
foreach(tool ar ranlib)
  file(WRITE ${tools}/${tool} "#!/bin/sh\nexec '${ZIG}' ${tool} \"$@\"\n")
endforeach()
# Apple's ranlib takes options that llvm-ranlib does not; only the archive matters.
file(WRITE ${tools}/ranlib "#!/bin/sh\nfor last; do :; done\nexec '${ZIG}' ranlib \"$last\"\n")
file(CHMOD ${tools}/cc ${tools}/c++ ${tools}/ar ${tools}/ranlib
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CMAKE_C_COMPILER ${tools}/cc)
set(CMAKE_CXX_COMPILER ${tools}/c++)
set(CMAKE_AR ${tools}/ar CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${tools}/ranlib CACHE FILEPATH "Archive indexer")
# CMake knows no runtime search path for a Darwin it does not run on, and
# would name each library by its absolute path in the build; a Mac's build
# names it @rpath/{file}, here as well.
set(CMAKE_INSTALL_NAME_DIR @rpath)
set(CMAKE_BUILD_WITH_INSTALL_NAME_DIR ON)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14
  NO_CMAKE_FIND_ROOT_PATH)

# Libraries and headers of the target come from Zig and the system root
# above; programs that the build runs come from the build machine.
set(CMAKE_FIND_ROOT_PATH ${sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
