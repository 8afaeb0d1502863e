# The macos-cross lane: the product and its tests built for macOS on arm64
# and on x86_64 with the toolchain of zig-macos.cmake, each build installed
# by the project's install rules, the two installations merged into one of
# universal programs, which is inspected and packed.
include(ExternalProject)

set(ZIG /opt/zig-0.11.0/zig CACHE FILEPATH "Zig 0.11.0, the lane's compiler")
option(ZELT_MACOS_CROSS_TESTS "Build the test programs too, and test that the lane builds reproducibly" ON)
find_program(ZELT_LLVM_OTOOL NAMES llvm-otool PATHS /usr/lib/llvm-14/bin REQUIRED)
cmake_path(GET ZELT_LLVM_OTOOL PARENT_PATH llvm_bin)
set(lipo ${llvm_bin}/llvm-lipo)

set(architectures arm64 x86_64)
set(stage ${PROJECT_BINARY_DIR}/stage)
set(previous)
foreach(arch IN LISTS architectures)
  # One architecture after the other, each on two jobs: the machines that
  # build this are shared.
  ExternalProject_Add(zelt-${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/${arch}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/zig-macos.cmake
      -DZELT_MACOS_ARCH=${arch}
      -DZIG=${ZIG}
      -DCMAKE_BUILD_TYPE=Release
      -DZELT_RELEASE=ON
      -DZELT_WERROR=ON
      -DZELT_BENCH=OFF
      -DBUILD_TESTING=${ZELT_MACOS_CROSS_TESTS}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/${arch}
    COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --prefix ${stage}/${arch}
    DEPENDS ${previous}
  )
  set(previous zelt-${arch})
  list(APPEND installations ${stage}/${arch})
endforeach()

# zelt-check for this machine, which reads the Mach-O files as a packager
# who assembles a Mac's bundle on Linux does.
ExternalProject_Add(zelt-host
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/host
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DZELT_WERROR=ON -DZELT_BENCH=OFF -DBUILD_TESTING=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2 --target zelt-check
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  DEPENDS ${previous}
)

add_custom_target(universal ALL
  COMMAND ${CMAKE_COMMAND} -DLIPO=${lipo} -DOUTPUT=${stage}/universal "-DINPUTS=${installations}"
          -P ${PROJECT_SOURCE_DIR}/cmake/MergeUniversal.cmake
  DEPENDS ${previous}
  VERBATIM
)

enable_testing()
add_test(NAME macho_inspection
  COMMAND ${PROJECT_SOURCE_DIR}/tests/macho_files_test.sh ${llvm_bin} ${PROJECT_VERSION}
          ${stage}/universal)
add_test(NAME macho_architectures
  COMMAND ${PROJECT_SOURCE_DIR}/tests/macho_architectures_test.sh ${PROJECT_BINARY_DIR}/host/zelt-check
          ${llvm_bin} ${stage}/universal)
# The universal programs, built twice elsewhere without the tests, must be
# the same bytes.
if(ZELT_MACOS_CROSS_TESTS)
  add_test(NAME reproducible
    COMMAND ${PROJECT_SOURCE_DIR}/tests/reproducible_test.sh
            ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} macos-cross universal
            build/macos-cross/stage/universal
            -DZELT_MACOS_CROSS_TESTS=OFF -DZIG=${ZIG})
  set_tests_properties(reproducible PROPERTIES TIMEOUT 1800)
endif()

# The universal installation, packed as the Linux build packs its own.
install(DIRECTORY ${stage}/universal/ DESTINATION . USE_SOURCE_PERMISSIONS)
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME zelt-${PROJECT_VERSION}-Darwin-universal)
include(CPack)
