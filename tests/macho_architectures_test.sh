#!/usr/bin/env bash
# zelt-check of this machine on bundles made of the macos-cross lane's real
# Mach-O files, as a packager who assembles a Mac's bundle on Linux checks
# it under --no-load: the launcher's and the library's architectures, and an
# error exactly where the library lacks one that the launcher runs as.
#   macho_architectures_test.sh ZELT_CHECK LLVM_BIN_DIR INSTALL_ROOT
set -euo pipefail
check=$1 llvm=$2 root=$3
launcher=$(find "$root" -type f -name applauncher)
library=$(find "$root" -type f -name 'libxelo*.dylib')

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for arch in arm64 x86_64; do
    "$llvm/llvm-lipo" "$launcher" -thin $arch -output "$tmp/launcher-$arch"
    "$llvm/llvm-lipo" "$library" -thin $arch -output "$tmp/library-$arch"
done
cp "$launcher" "$tmp/launcher-universal"
cp "$library" "$tmp/library-universal"

failures=0
# expect LAUNCHER LIBRARY STATUS LINE...: the report of a bundle of the two
# holds each LINE ({lib} standing for the library's path) and ends in STATUS.
expect() {
    local launcher=$1 library=$2 status=$3 actual=0 line
    shift 3
    local bundle=$tmp/$launcher+$library/Demo.app
    local lib=$bundle/Contents/runtime/Contents/Home/lib/libxelo.dylib
    mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/app" "$(dirname "$lib")"
    cp "$tmp/launcher-$launcher" "$bundle/Contents/MacOS/Demo"
    cp "$tmp/library-$library" "$lib"
    printf '[Application]\napp.mainclass=demo.Main\n' > "$bundle/Contents/app/Demo.cfg"
    "$check" --no-load "$bundle" > "$tmp/report" || actual=$?
    for line in "$@" "status: $status ("; do
        line=${line//\{lib\}/$lib}
        if ! grep -qF -- "$line" "$tmp/report"; then
            echo "FAILED: $launcher launcher, $library library: no line '$line' in:" >&2
            cat "$tmp/report" >&2
            failures=$((failures + 1))
        fi
    done
    [ "$actual" = "$status" ] || { echo "FAILED: $launcher+$library: status $actual" >&2; failures=$((failures + 1)); }
    cat "$tmp/report"
}

expect arm64 x86_64 1 \
    "launcher_architectures: arm64 (Mach-O)" "library_architectures: x86_64 (Mach-O)" \
    "error[missing-architecture]: {lib} holds no code for arm64, which the launcher runs as; it holds x86_64"
expect universal arm64 1 \
    "launcher_architectures: x86_64, arm64 (Mach-O universal)" \
    "library_architectures: arm64 (Mach-O)" \
    "error[missing-architecture]: {lib} holds no code for x86_64, which the launcher runs as; it holds arm64"
expect universal universal 0 \
    "library_architectures: x86_64, arm64 (Mach-O universal)"
expect x86_64 universal 0 \
    "launcher_architectures: x86_64 (Mach-O)"
[ "$failures" -eq 0 ]
