#!/usr/bin/env bash
# Builds the TARGETS of PRESET in two copies of the sources at differently
# named places and expects the same bytes in both for every OUTPUT, a file
# or a directory of files, named relative to the copy; none may hold its
# build's place.
#   reproducible_test.sh CMAKE SOURCE_DIR PRESET "TARGET..." "OUTPUT..." [CONFIGURE_ARG...]
set -euo pipefail
cmake=$1 source=$2 preset=$3
read -ra targets <<<"$4"
read -ra outputs <<<"$5"
shift 5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
copies=("$tmp/one/zelt" "$tmp/another-place/zelt-sources")
for copy in "${copies[@]}"; do
    mkdir -p "$copy"
    tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
    if ! (cd "$copy" &&
          "$cmake" --preset "$preset" "$@" &&
          "$cmake" --build --preset "$preset" --target "${targets[@]}" -j 2) >"$copy.log" 2>&1
    then
        cat "$copy.log" >&2
        exit 1
    fi
done

files=()
for output in "${outputs[@]}"; do
    if [ -d "${copies[0]}/$output" ]; then
        listed=()
        for copy in "${copies[@]}"; do
            listed+=("$(cd "$copy/$output" && find . -type f | sort)")
        done
        [ "${listed[0]}" = "${listed[1]}" ] || { echo "$output: other files" >&2; exit 1; }
        while read -r file; do files+=("$output/${file#./}"); done <<<"${listed[0]}"
    else
        files+=("$output")
    fi
done
for file in "${files[@]}"; do
    built=("${copies[0]}/$file" "${copies[1]}/$file")
    sha256sum "${built[@]}"
    cmp "${built[@]}"
    if grep -qaF "$tmp" "${built[@]}"; then
        echo "$file holds its build's path" >&2
        exit 1
    fi
done
