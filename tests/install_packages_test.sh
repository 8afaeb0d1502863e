#!/usr/bin/env bash
# .ci/install-packages against stand-ins for dpkg-query, apt-get, sudo and
# id that record what they are asked: per lane, exactly the missing packages
# are installed, after an update, through sudo when not root, and nothing is
# done when none is missing.
#   install_packages_test.sh SCRIPT
set -euo pipefail
script=$1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# STUB_INSTALLED: the packages the machine has; STUB_UID: the user's id.
cat > "$tmp/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
for word in $STUB_INSTALLED; do
    if [ "$word" = "${!#}" ]; then printf installed; exit 0; fi
done
exit 1
STUB
cat > "$tmp/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$STUB_LOG"
STUB
cat > "$tmp/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo sudo >> "$STUB_LOG"
exec "$@"
STUB
cat > "$tmp/bin/id" <<'STUB'
#!/usr/bin/env bash
echo "$STUB_UID"
STUB
chmod +x "$tmp/bin/"*

failures=0
# expect WHAT UID INSTALLED STATUS EXPECTED_LOG LANE...
expect() {
    local what=$1 uid=$2 installed=$3 status=$4 log=$5 actual=0
    shift 5
    : > "$tmp/log"
    PATH="$tmp/bin:$PATH" STUB_LOG="$tmp/log" STUB_UID=$uid STUB_INSTALLED=$installed \
        "$script" "$@" > "$tmp/out" 2>&1 || actual=$?
    if [ "$actual" != "$status" ] || [ "$(cat "$tmp/log")" != "$log" ]; then
        echo "FAILED: $what: status $actual, expected $status; asked:" >&2
        cat "$tmp/log" "$tmp/out" >&2
        failures=$((failures + 1))
    fi
}

test_lane="cmake g++ git googletest libbenchmark-dev mandoc ninja-build nlohmann-json3-dev"
install="apt-get install -y -q --no-install-recommends"
expect "a fresh machine as root" 0 "cmake g++ git ninja-build" 0 \
    $'apt-get update -q\n'"$install googletest libbenchmark-dev mandoc nlohmann-json3-dev" test
expect "a fresh machine as a user" 1000 "cmake g++ git ninja-build" 0 \
    $'sudo\napt-get update -q\nsudo\n'"$install googletest libbenchmark-dev mandoc nlohmann-json3-dev" \
    test
expect "nothing missing" 1000 "$test_lane" 0 "" test
expect "a package two lanes need, once" 0 "$test_lane libclang-rt-dev" 0 \
    $'apt-get update -q\n'"$install clang libc++-14-dev libc++abi-14-dev" test libcxx fuzz
expect "the cross lane" 0 "$test_lane" 0 \
    $'apt-get update -q\n'"$install binfmt-support g++-aarch64-linux-gnu qemu-user-static" arm64
expect "an unknown lane" 0 "" 1 "" test tests
expect "no lane" 0 "" 2 ""

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "install-packages: every case as expected"
