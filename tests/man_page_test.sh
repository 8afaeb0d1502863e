#!/usr/bin/env bash
# The manual page names exactly the options that `zelt-check --help` prints:
# every option token of the help text (such as --json or -h) against every
# flag of the page's Fl macros.
#   man_page_test.sh ZELT_CHECK PAGE
set -euo pipefail
check=$1 page=$2

# An option in the help text: one or two dashes and a letter, at the start
# of a word or after a bracket, comma, bar or parenthesis.
help_options=$("$check" --help | grep -oE '(^|[][ ,|(])--?[A-Za-z][A-Za-z0-9-]*' |
    sed -E 's/^[][ ,|(]//' | sort -u)

# In mdoc, "Fl" prints each following word with a dash before it, up to the
# next macro (a capitalised name of two or three letters); delimiters such
# as "|" and "," do not end it.
page_options=$(awk '/^\./ {
    flag = 0
    for (i = 1; i <= NF; i++) {
        if ($i == ".Fl" || $i == "Fl") { flag = 1; continue }
        if ($i ~ /^[A-Z][a-z][a-z]?$/) { flag = 0; continue }
        if (flag && $i ~ /^-?[A-Za-z]/) print "-" $i
    }
}' "$page" | sort -u)

if [ -z "$help_options" ]; then
    echo "zelt-check --help names no option" >&2
    exit 1
fi
only_help=$(comm -23 <(echo "$help_options") <(echo "$page_options"))
only_page=$(comm -13 <(echo "$help_options") <(echo "$page_options"))
if [ -n "$only_help" ] || [ -n "$only_page" ]; then
    [ -z "$only_help" ] || echo "options of zelt-check --help missing from $page:" $only_help >&2
    [ -z "$only_page" ] || echo "options of $page that zelt-check --help does not print:" $only_page >&2
    exit 1
fi
echo "zelt-check --help and its page agree:" $help_options
