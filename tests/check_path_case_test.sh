#!/usr/bin/env bash
# Runs .ci/check-path-case on temporary git repositories: it must pass on a
# tree whose paths differ in more than case, and fail, naming the two paths,
# when two files or two directories differ only in case. The paths are put
# into the index alone, which is all the check reads, so that a
# case-insensitive file system can hold the repository too.
#   check_path_case_test.sh CHECK_SCRIPT
set -euo pipefail
check=$1
# The repositories are the temporary ones, whatever started the test.
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Makes `repo` a fresh repository holding the paths, with the check where CI has it.
repository() {
    repo=$(mktemp -d "$tmp/repo.XXXX")
    git init -q "$repo"
    git -C "$repo" config core.ignorecase false
    mkdir "$repo/.ci"
    cp "$check" "$repo/.ci/check-path-case"
    local blob
    blob=$(git -C "$repo" hash-object -w --stdin </dev/null)
    for path in .ci/check-path-case "$@"; do
        git -C "$repo" update-index --add --cacheinfo "100644,$blob,$path"
    done
}

# expect STATUS CLASH PATH...: the check's exit status on a repository of
# these paths, and the clash it names.
expect() {
    local status=$1 clash=$2
    shift 2
    repository "$@"
    local actual=0
    "$repo/.ci/check-path-case" 2>"$tmp/err" || actual=$?
    if [ "$actual" != "$status" ] || { [ -n "$clash" ] && ! grep -qxF "$clash" "$tmp/err"; }; then
        echo "paths: $* -- status $actual, expected $status ${clash:+naming \"$clash\"}" >&2
        cat "$tmp/err" >&2
        exit 1
    fi
}

expect 0 "" README.md docs/readme.md src/a.cpp src/b/a.cpp tests/x tests/y
expect 1 "README and readme" README docs/a readme
expect 1 "Tests and tests" Tests/x docs/a tests/y
expect 1 "docs/Img and docs/img" docs/Img/a.png docs/img/b.png
echo "check-path-case passes a clean tree and names clashes of files and of directories"
