#!/usr/bin/env bash
# build.sh on a copy of its tree with a project of three small programs: a failed build or
# test fails the run (also where an earlier build left binaries), an unknown preset stops at
# once with one message, `run` builds only the program's targets.
set -uo pipefail
source_dir=${1:?usage: build-script-test.sh SOURCE_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/build-script-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

failures=0
check() { # check DESCRIPTION CONDITION...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

cp "$source_dir/build.sh" "$source_dir/CMakePresets.json" "$work/" || exit 1
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(mini CXX)
option(SORBANE_SANITIZE "" OFF)
option(SORBANE_WERROR "" OFF)
option(SORBANE_FUZZ "" OFF)
option(SORBANE_BENCH "" ON)
add_executable(hello hello.cpp)
add_executable(extra extra.cpp)
add_custom_target(tools)
add_dependencies(tools hello)
enable_testing()
add_test(NAME hello COMMAND hello)
CMAKE
echo 'int main() { return 0; }' >"$work/hello.cpp"
echo 'int main() { return 0; }' >"$work/extra.cpp"

# run_build ARGS...: runs build.sh in the copy; sets status, out (stdout) and err (stderr).
run_build() {
    (cd "$work" && ./build.sh "$@" >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    out=$(cat "$work/out.txt")
    err=$(cat "$work/err.txt")
}
has() { grep -q -- "$2" <<<"$1"; }
lacks() { ! grep -q -- "$2" <<<"$1"; }

run_build test plain
check "a tree that builds and passes: exit 0" test "$status" -eq 0
check "its tests ran" has "$out" "100% tests passed"
[ "$status" -eq 0 ] || { echo "$out"; echo "$err"; }

echo 'int main() { return 0 }' >"$work/hello.cpp"
run_build test plain
check "a compile error after an earlier build: non-zero exit" test "$status" -ne 0
check "the failed build is named" has "$err" "the plain build failed"
check "the old binaries were not tested" lacks "$out" "tests passed"

run_build test
check "a compile error with both presets: non-zero exit" test "$status" -ne 0
check "the second preset is not started" lacks "$out" "=== asan"

run_build run
check "run with a broken program: non-zero exit" test "$status" -ne 0

echo 'int main() { return 0; }' >"$work/hello.cpp"
echo 'int main() { return 0 }' >"$work/extra.cpp"
run_build run
check "run leaves out what the program does not need: exit 0" test "$status" -eq 0
check "run says the program is not built" has "$out" "not built yet"

echo 'int main() { return 1; }' >"$work/hello.cpp"
echo 'int main() { return 0; }' >"$work/extra.cpp"
run_build test plain
check "a failing test: non-zero exit" test "$status" -ne 0

run_build test nosuch
check "an unknown preset: non-zero exit" test "$status" -ne 0
check "an unknown preset: one line of message" test "$(wc -l <"$work/err.txt")" -eq 1
check "an unknown preset is named with the known ones" has "$err" "unknown preset 'nosuch' (presets: plain asan)"
check "an unknown preset: nothing on standard output" test -z "$out"

run_build frobnicate
check "an unknown command: non-zero exit" test "$status" -ne 0
check "the usage text is only its own lines" test "$(grep -c '^usage: \|^       \./build\.sh \|^                 ' "$work/err.txt")" -eq "$(wc -l <"$work/err.txt")"
check "the usage text names every command" has "$err" "./build.sh deps"

run_build --help
check "--help: usage on standard output, exit 0" test "$status" -eq 0 -a -n "$out" -a -z "$err"

# Without root and without sudo: the missing packages are named and nothing is installed. The
# copy lists a package no machine has; its PATH holds only what build.sh needs before it
# installs, so no sudo is found.
sed -i 's/^TEST_PACKAGES=(/TEST_PACKAGES=(sorbane-no-such-package /' "$work/build.sh"
mkdir "$work/bin"
for program in bash env dirname id dpkg-query grep; do
    ln -s "$(command -v "$program")" "$work/bin/$program"
done
chmod -R a+rX "$work"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null 2>&1 && id nobody >/dev/null 2>&1; then
        as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
        "${as_user[@]}" test -x "$work/build.sh" || as_user=(skip) # a TMPDIR closed to others
    else
        as_user=(skip)
    fi
fi
if [ "${as_user[0]:-}" = skip ]; then
    echo "skipped: no way to run build.sh as another user"
else
    (cd "$work" && "${as_user[@]}" env PATH="$work/bin" ./build.sh deps >"$work/out.txt" 2>"$work/err.txt")
    status=$?
    err=$(cat "$work/err.txt")
    check "no root, no sudo: non-zero exit" test "$status" -ne 0
    check "no root, no sudo: the missing package is named" has "$err" "^  sorbane-no-such-package$"
    check "no root, no sudo: how to install them" has "$err" "install them as root (apt-get install sorbane-no-such-package)"
    check "no root, no sudo: nothing installed" lacks "$(cat "$work/out.txt")" "installing"
fi

[ "$failures" -eq 0 ]
