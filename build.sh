#!/usr/bin/env bash
# Installs the Debian packages the project needs, builds it, runs it or its tests.
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "$0")"

usage() {
    cat <<'EOF'
usage: ./build.sh run [--course FOLDER] [ARGS...]
                                  install what the program needs, build the program, its tools
                                  and the demo course (build/plain), and start the program with
                                  ARGS in FOLDER (default: the demo course, build/plain/demo)
       ./build.sh test [PRESET]   install what the tests need too, build everything and run every
                                  test: plain (g++), then asan (clang, sanitizers, fuzz targets);
                                  PRESET runs one of them
       ./build.sh deps            only install the missing packages of both lists
EOF
}

# Debian packages: building and running the program, and what the tests, the sanitizer build
# and the benchmarks need on top. Add a package to the list of what needs it.
PROGRAM_PACKAGES=(build-essential cmake ninja-build
                  libsdl2-dev libfreetype-dev zlib1g-dev fonts-liberation pkg-config
                  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev)
TEST_PACKAGES=(clang libclang-rt-dev libgtest-dev libgmock-dev xvfb
               libsqlite3-dev liblmdb-dev)

# What `./build.sh run` builds (the targets that exist of these) and starts.
PROGRAM_TARGETS=(sorbane tools demo_course)
PROGRAM=build/plain/app/sorbane
DEMO_COURSE=build/plain/demo

fail() { echo "build.sh: $*" >&2; exit 1; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Installs those of the packages that are missing: as root, or through sudo; without either
# it names them and stops.
install_missing() {
    local missing=() p
    for p in "$@"; do
        installed "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "build.sh: these Debian packages are missing:" >&2
            echo "  ${missing[*]}" >&2
            echo "install them as root (apt-get install ${missing[*]}) and run build.sh again" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update || fail "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}" ||
        fail "could not install: ${missing[*]}"
}

jobs() { nproc 2>/dev/null || echo 4; }

# The configure presets CMakePresets.json names.
presets() {
    awk '/"configurePresets"/ { on = 1 } on && /^  \]/ { exit }
         on && match($0, /"name": *"[^"]*"/) { n = substr($0, RSTART, RLENGTH); sub(/"name": *"/, "", n); sub(/"$/, "", n); print n }' CMakePresets.json
}

configure() { cmake --preset "$1" >/dev/null || fail "configuring the $1 build failed"; }

# The targets of PROGRAM_TARGETS that the plain build has.
program_targets() {
    local t
    for t in "${PROGRAM_TARGETS[@]}"; do
        ninja -C build/plain -t query "$t" >/dev/null 2>&1 && echo "$t"
    done
}

test_presets() {
    local known p
    known=$(presets | tr '\n' ' ')
    if [ $# -gt 1 ]; then
        usage >&2
        exit 2
    fi
    if [ $# -eq 1 ]; then
        for p in $known; do
            [ "$p" = "$1" ] && return 0
        done
        echo "build.sh: unknown preset '$1' (presets: ${known% })" >&2
        exit 2
    fi
}

case "${1:-}" in
    deps)
        [ $# -eq 1 ] || { usage >&2; exit 2; }
        install_missing "${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ;;
    test)
        shift
        test_presets "$@"
        install_missing "${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        if [ $# -eq 1 ]; then run_presets=("$1"); else run_presets=(plain asan); fi
        status=0
        for p in "${run_presets[@]}"; do
            echo "=== $p build and tests ==="
            configure "$p"
            cmake --build --preset "$p" -j "$(jobs)" || fail "the $p build failed; its tests were not run"
            ctest --preset "$p" -j "$(jobs)" || status=1
        done
        exit $status ;;
    run)
        shift
        course=$DEMO_COURSE
        if [ "${1:-}" = "--course" ]; then
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            case "$2" in
                /*) course=$2 ;;
                *) course=$CALLER_DIR/$2 ;;
            esac
            shift 2
        fi
        install_missing "${PROGRAM_PACKAGES[@]}"
        configure plain
        mapfile -t targets < <(program_targets)
        [ ${#targets[@]} -gt 0 ] || fail "the plain build has none of the targets ${PROGRAM_TARGETS[*]}"
        cmake --build --preset plain -j "$(jobs)" --target "${targets[@]}" || fail "the plain build failed"
        if [ -x "$PROGRAM" ]; then
            [ -d "$course" ] || fail "no course folder $course"
            program=$(realpath "$PROGRAM")
            course=$(realpath "$course")
            # The program runs in the course folder and finds its INI there (sorbane.INI).
            cd "$course"
            SORBANE_PROGRAM_PATH="$course/sorbane" exec "$program" "$@"
        fi
        echo "The training program itself is not built yet: this built ${targets[*]} under build/plain."
        ;;
    help | -h | --help) usage ;;
    *) usage >&2; exit 2 ;;
esac
