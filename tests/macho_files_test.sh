#!/usr/bin/env bash
# Inspects the universal Mach-O programs of the macos-cross lane without a
# Mac. For each architecture of each program: its file type and CPU, a
# LC_BUILD_VERSION for macOS with minimum 11.0, every undefined symbol bound
# to a library, only the allowed libraries loaded; for the launcher, an
# export trie of exactly main and the four functions of the runtime's
# interface, and the text "zelt-launcher VERSION". The programs and the
# dry-run runtime are found by name in the universal installation
# INSTALL_ROOT, wherever the install rules place them.
#   macho_files_test.sh LLVM_BIN_DIR VERSION INSTALL_ROOT
set -euo pipefail
llvm=$1 version=$2 root=$3
launcher=$(find "$root" -type f -name applauncher)
checker=$(find "$root" -type f -name zelt-check)
library=$(find "$root" -type f -name 'libxelo*.dylib')
if [ ! -f "$launcher" ] || [ ! -f "$checker" ] || [ ! -f "$library" ]; then
    echo "no applauncher, zelt-check and libxelo*.dylib in $root" >&2
    exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

# The libraries a program may load: the system library and the C++ runtime
# (libc++ is linked in here, but a Mac's link may take the system's), and
# Cocoa for the launcher alone.
system_libraries=$'/usr/lib/libSystem.B.dylib\n/usr/lib/libc++.1.dylib'
cocoa=/System/Library/Frameworks/Cocoa.framework/Versions/A/Cocoa
# What the runtime's library may look up in the launcher, sorted as sort(1)
# sorts in the C locale.
launcher_exports=$'_main\n_zarnLauncherCreateZarnlLauncherData\n_zarnLauncherGetAPI\n_zarnLauncherLog\n_zarnLauncherStartZarn'

# inspect KIND FILE ARCH CPU FILETYPE
inspect() {
    local kind=$1 file=$2 arch=$3 cpu=$4 filetype=$5
    local thin=$tmp/$kind-$arch what="$kind ($arch)"
    "$llvm/llvm-lipo" "$file" -thin "$arch" -output "$thin"

    local header
    header=$("$llvm/llvm-otool" -hv "$thin" | awk '$1 == "MH_MAGIC_64" { print $2, $5 }')
    [ "$header" = "$cpu $filetype" ] || fail "$what: header '$header', expected '$cpu $filetype'"

    local build
    build=$("$llvm/llvm-otool" -lv "$thin" | awk '
        $1 == "cmd" { in_build = ($2 == "LC_BUILD_VERSION") }
        in_build && ($1 == "platform" || $1 == "minos") { printf "%s %s ", $1, $2 }')
    [ "$build" = "platform macos minos 11.0 " ] || fail "$what: build version '$build'"

    local loaded allowed=$system_libraries
    loaded=$("$llvm/llvm-otool" -lv "$thin" | awk '
        $1 == "cmd" { in_dylib = ($2 ~ /^LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD)_DYLIB$/) }
        in_dylib && $1 == "name" { print $2 }' | sort)
    [ "$kind" = launcher ] && allowed+=$'\n'$cocoa
    grep -qx /usr/lib/libSystem.B.dylib <<<"$loaded" || fail "$what: libSystem not loaded"
    if [ "$kind" = launcher ] && ! grep -qxF "$cocoa" <<<"$loaded"; then
        fail "$what: Cocoa not loaded"
    fi
    local unexpected
    unexpected=$(grep -vxF -f <(echo "$allowed") <<<"$loaded" || true)
    [ -z "$unexpected" ] || fail "$what: loads $unexpected"

    local unbound
    unbound=$("$llvm/llvm-nm" -m --undefined-only "$thin" | grep -v '(from ' || true)
    [ -z "$unbound" ] || fail "$what: symbols bound to no library: $unbound"

    echo "$what: $header, $build"
    echo "  loads: $(echo $loaded)"
    if [ "$kind" = launcher ]; then
        local exported
        exported=$("$llvm/llvm-objdump" --macho --exports-trie "$thin" |
            awk '$1 ~ /^0x/ { print $2 }' | LC_ALL=C sort)
        if [ "$exported" != "$launcher_exports" ]; then
            fail "$what: $(wc -l <<<"$exported") exports, not the five:" \
                "$(diff <(echo "$launcher_exports") <(echo "$exported") | grep '^[<>]' | head -8)"
        fi
        echo "  exports: $(echo $exported)"
        if ! LC_ALL=C grep -qaF "zelt-launcher $version" "$thin"; then
            fail "$what: no 'zelt-launcher $version' in the file"
        fi
    fi
}

for file in "$launcher" "$checker" "$library"; do
    archs=$(echo $("$llvm/llvm-lipo" -archs "$file"))
    [ "$archs" = "x86_64 arm64" ] || fail "$file: architectures '$archs'"
done
for arch_cpu in arm64:ARM64 x86_64:X86_64; do
    arch=${arch_cpu%:*} cpu=${arch_cpu#*:}
    inspect launcher "$launcher" "$arch" "$cpu" EXECUTE
    inspect checker "$checker" "$arch" "$cpu" EXECUTE
    inspect library "$library" "$arch" "$cpu" DYLIB
done
[ "$failures" -eq 0 ]
