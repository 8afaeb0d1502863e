#!/usr/bin/env bash
# Builds the launcher and the checker of the release preset in two copies of
# the sources at differently named places, with the given compilers, and
# expects the same bytes from both, holding neither place.
#   reproducible_test.sh CMAKE SOURCE_DIR C_COMPILER CXX_COMPILER
set -euo pipefail
cmake=$1 source=$2 cc=$3 cxx=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copies=("$tmp/one/zelt" "$tmp/another-place/zelt-sources")
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
    if ! (cd "$copy" &&
          "$cmake" --preset release -DBUILD_TESTING=OFF -DZELT_BENCH=OFF \
              -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" &&
          "$cmake" --build build/release --target applauncher zelt-check -j 2) >"$copy.log" 2>&1
    then
        cat "$copy.log" >&2
        exit 1
    fi
done

for program in applauncher zelt-check; do
    built=("${copies[0]}/build/release/$program" "${copies[1]}/build/release/$program")
    sha256sum "${built[@]}"
    cmp "${built[@]}"
    if grep -qaF "$tmp" "${built[@]}"; then
        echo "$program holds its build's path" >&2
        exit 1
    fi
done
