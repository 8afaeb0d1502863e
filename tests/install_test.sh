#!/usr/bin/env bash
# Installs the build into a temporary prefix (with CPACK: packs it and
# unpacks the archive there), expects exactly the launcher, the checker and
# the manual there, both tools of VERSION, assembles a bundle from the
# installed launcher and the stand-in runtime, and checks it with the
# installed zelt-check: it must report what the runtime then receives.
#   install_test.sh CMAKE BUILD_DIR STANDIN_LIBRARY VERSION [CPACK]
set -euo pipefail
cmake=$1 build=$2 standin=$3 version=$4 cpack=${5:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
if [ -z "$cpack" ]; then
    "$cmake" --install "$build" --prefix "$prefix" >/dev/null
else
    # One archive named with the version and the platform, holding one
    # directory of the same name.
    "$cpack" --config "$build/CPackConfig.cmake" -B "$tmp/package" >/dev/null
    archives=$(cd "$tmp/package" && ls -- *.tar.gz)
    name=${archives%.tar.gz}
    if [[ $archives == *$'\n'* || $name != "zelt-$version-$(uname -s)-"?* ]]; then
        echo "archives: $archives" >&2
        exit 1
    fi
    [ "$(tar -tzf "$tmp/package/$archives" | cut -d/ -f1 | sort -u)" = "$name" ]
    mkdir "$prefix"
    tar -xzf "$tmp/package/$archives" -C "$prefix" --strip-components=1
fi

installed=$(cd "$prefix" && find . -type f ! -path './share/doc/zelt/*' | sort)
expected=$'./bin/applauncher\n./bin/zelt-check'
if [ "$installed" != "$expected" ]; then
    echo "installed files: $installed" >&2
    exit 1
fi
[ -x "$prefix/bin/applauncher" ] && [ -x "$prefix/bin/zelt-check" ]
[ -f "$prefix/share/doc/zelt/zelt-check.md" ]
[ "$("$prefix/bin/zelt-check" --version)" = "zelt-check $version" ]
grep -qaF "zelt-launcher $version" "$prefix/bin/applauncher"

bundle=$tmp/Hello.app
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/app" \
         "$bundle/Contents/runtime/Contents/Home/lib"
cp "$prefix/bin/applauncher" "$bundle/Contents/MacOS/Hello"
printf '[Application]\napp.mainclass=hello.Main\napp.classpath=$APPDIR/hello.jar\n' \
    > "$bundle/Contents/app/Hello.cfg"
cp "$standin" "$bundle/Contents/runtime/Contents/Home/lib/libxelo.dylib"
: > "$bundle/Contents/app/hello.jar"

"$prefix/bin/zelt-check" "$bundle" -- one "two words" > "$tmp/report"
XELO_STANDIN_RECORD="$tmp/record" "$bundle/Contents/MacOS/Hello" one "two words"

# "  [i] text" lines of the report against "arg {length} text" lines of the record.
sed -n 's/^  \[[0-9]*\] //p' "$tmp/report" > "$tmp/reported"
sed -n 's/^arg [0-9]* //p' "$tmp/record" > "$tmp/received"
[ "$(wc -l < "$tmp/received")" -eq 7 ]
diff "$tmp/reported" "$tmp/received"
grep -qx "launcher_version: $version" "$tmp/report"
grep -qx 'status: 0 (the launcher would start the runtime)' "$tmp/report"
echo "installed launcher and checker agree: $(wc -l < "$tmp/received") arguments"
