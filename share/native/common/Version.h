#ifndef ZELT_VERSION_VERSION_H
#define ZELT_VERSION_VERSION_H

// This build's version, "x.y.z", as project() in CMakeLists.txt declares it.
inline constexpr char zeltVersion[] = ZELT_VERSION;

// A launcher names its version in its own file with this text, followed by
// the version and a NUL byte, so that it is found without running the
// launcher.
#define ZELT_LAUNCHER_VERSION_PREFIX "zelt-launcher "

#endif  // ZELT_VERSION_VERSION_H
