#!/usr/bin/env bash
# Installs the build into a temporary prefix (with CPACK: packs it and
# unpacks the archive there), expects exactly the GNU layout there: the
# checker in bin, the launcher and the dry-run runtime in libexec/zelt, the
# checker's page in share/man/man1, and the manual, the README and the
# licence in share/doc/zelt, as in SOURCE_DIR. Both tools must be of
# VERSION. Then it assembles a bundle from the installed launcher and
# dry-run runtime and checks it with the installed zelt-check: it must
# report what the runtime then receives.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION [CPACK]
set -euo pipefail
cmake=$1 build=$2 source=$3 version=$4 cpack=${5:-}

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

libexec=$prefix/libexec/zelt doc=$prefix/share/doc/zelt page=$prefix/share/man/man1/zelt-check.1
installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort)
expected=$( {
    (cd "$source/docs" && printf './share/doc/zelt/%s\n' *.md)
    printf '%s\n' ./bin/zelt-check ./libexec/zelt/applauncher ./libexec/zelt/libxelo-dryrun.dylib \
        ./share/man/man1/zelt-check.1 ./share/doc/zelt/LICENSE ./share/doc/zelt/README.md
} | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$installed") >&2 || true
    exit 1
fi
[ -x "$prefix/bin/zelt-check" ] && [ -x "$libexec/applauncher" ]
for file in "$source"/docs/*.md "$source/README.md" "$source/LICENSE"; do
    cmp "$file" "$doc/${file##*/}"
done
cmp "$source/docs/zelt-check.1" "$page"
[ "$("$prefix/bin/zelt-check" --version)" = "zelt-check $version" ]
grep -qaF "zelt-launcher $version" "$libexec/applauncher"

bundle=$tmp/Hello.app
mkdir -p "$bundle/Contents/MacOS" "$bundle/Contents/app" \
         "$bundle/Contents/runtime/Contents/Home/lib"
cp "$libexec/applauncher" "$bundle/Contents/MacOS/Hello"
printf '[Application]\napp.mainclass=hello.Main\napp.classpath=$APPDIR/hello.jar\n' \
    > "$bundle/Contents/app/Hello.cfg"
cp "$libexec/libxelo-dryrun.dylib" "$bundle/Contents/runtime/Contents/Home/lib/libxelo.dylib"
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
echo "installed launcher, dry-run runtime and checker agree: $(wc -l < "$tmp/received") arguments"
