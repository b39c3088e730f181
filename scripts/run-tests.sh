#!/usr/bin/env bash
# Builds Ulka with warnings as errors and runs every test: the Release build
# (unit tests and the host-side VST3 test, under a virtual display), then the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
stage() {
    echo "== $1 (after $((SECONDS - stage_start)) s)"
}

stage "installing missing packages"
bash scripts/install-deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Let clones in other folders share the cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# Our sources use precompiled headers; ccache caches them only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"

stage "configuring Release"
cmake -S . -B build/ci-release -DCMAKE_BUILD_TYPE=Release -DULKA_WERROR=ON > build-ci-release-configure.log 2>&1 \
    || { cat build-ci-release-configure.log; exit 1; }
rm -f build-ci-release-configure.log

stage "building Release"
cmake --build build/ci-release -j "$jobs"

stage "running Release tests"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build/ci-release --output-on-failure --timeout 3000 -j "$jobs"

stage "configuring sanitizer build"
# -O1 -g1 keeps sanitizer builds quick to compile while stack traces still
# name functions and lines.
cmake -S . -B build/ci-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULKA_WERROR=ON -DULKA_SANITIZE=ON \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
      -DULKA_BUILD_HOST_TEST=OFF -DULKA_BUILD_BENCH=OFF > build-ci-asan-configure.log 2>&1 \
    || { cat build-ci-asan-configure.log; exit 1; }
rm -f build-ci-asan-configure.log

stage "building sanitizer unit tests"
cmake --build build/ci-asan -j "$jobs" --target ulka_unit_tests

stage "running sanitizer unit tests"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build/ci-asan --output-on-failure --timeout 3000 -j "$jobs" -L unit

stage "done"
