#!/usr/bin/env bash
# build.sh run   install what is missing, build, and start the program on the demo course
# build.sh test  install what is missing, build plainly and under the sanitizers, run every test
#                (build.sh test plain | build.sh test asan runs one of the two)
# build.sh deps  only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libfreetype-dev fonts-dejavu-core fonts-liberation xvfb xauth
          libpng-dev zlib1g-dev libsqlite3-dev liblmdb-dev)

deps() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 4; }

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$(jobs)"
}

run_tests() {
    build "$1"
    ctest --preset "$1" -j "$(jobs)"
}

case "${1:-}" in
    deps) deps ;;
    test)
        deps
        presets=("${2:-plain}")
        [ -z "${2:-}" ] && presets=(plain asan)
        status=0
        for p in "${presets[@]}"; do
            echo "=== $p build and tests ==="
            run_tests "$p" || status=1
        done
        exit $status ;;
    run)
        deps
        build plain
        if [ -x build/plain/app/sorbane ]; then
            exec build/plain/app/sorbane "${@:2}"
        fi
        echo "The training program itself is not built yet: this built the libraries and tools under build/plain."
        ;;
    *) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
