#!/usr/bin/env bash
# The manual page names exactly the options that `zelt-check --help` prints:
# every option token of the help text (such as --json or -h) against every
# flag of the page's Fl macros, and against those of its synopsis. The comparison is first shown to fail on a
# page with an option too many and on one with an option too few.
#   man_page_test.sh ZELT_CHECK PAGE
set -euo pipefail
check=$1 page=$2

# An option in the help text: one or two dashes and a letter, at the start
# of a word or after a bracket, comma, bar or parenthesis.
help_options=$("$check" --help | grep -oE '(^|[][ ,|(])--?[A-Za-z][A-Za-z0-9-]*' |
    sed -E 's/^[][ ,|(]//' | sort -u)
if [ -z "$help_options" ]; then
    echo "zelt-check --help names no option" >&2
    exit 1
fi

# In mdoc, "Fl" prints each following word with a dash before it, up to the
# next macro (a capitalised name of two or three letters); delimiters such
# as "|" and "," do not end it. The flags of the page $1, or with a second
# argument only those of its section of that name.
page_options() {
    awk -v section="${2:-}" '/^\.Sh/ { current = $2 }
    /^\./ && (section == "" || current == section) {
        flag = 0
        for (i = 1; i <= NF; i++) {
            if ($i == ".Fl" || $i == "Fl") { flag = 1; continue }
            if ($i ~ /^[A-Z][a-z][a-z]?$/) { flag = 0; continue }
            if (flag && $i ~ /^-?[A-Za-z]/) print "-" $i
        }
    }' "$1" | sort -u
}

# Fails, saying why, unless the page $1 names the options of --help, in the
# whole page and in its synopsis.
agrees() {
    local where in_page only_help only_page status=0
    for where in "" SYNOPSIS; do
        in_page=$(page_options "$1" $where)
        only_help=$(comm -23 <(echo "$help_options") <(echo "$in_page"))
        only_page=$(comm -13 <(echo "$help_options") <(echo "$in_page"))
        [ -z "$only_help" ] || echo "options of zelt-check --help missing from $1 ${where:-page}:" $only_help
        [ -z "$only_page" ] || echo "options of $1 ${where:-page} that zelt-check --help does not print:" $only_page
        [ -z "$only_help" ] && [ -z "$only_page" ] || status=1
    done
    return $status
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
first=$(echo "$help_options" | head -n 1)
grep -vE "Fl .*${first#-}( |$)" "$page" > "$tmp/fewer.1"
{ cat "$page"; echo ".Fl -no-such-option"; } > "$tmp/more.1"
for altered in fewer more; do
    if agrees "$tmp/$altered.1" > /dev/null; then
        echo "a page with an option $altered than --help prints was taken to agree" >&2
        exit 1
    fi
done

agrees "$page" >&2
echo "zelt-check --help and its page agree:" $help_options
