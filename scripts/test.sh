#!/usr/bin/env bash
# Builds refit and runs every test: first in the normal build, then again under the address and
# undefined-behaviour sanitizers. Installs what the build needs first (see setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$JOBS}"

# A new warning in our code is an error here (the code builds clean with gcc and clang).
BUILD_DIR=build CMAKE_ARGS="-DBUILD_TESTING=ON -DREFIT_BENCH=ON -DREFIT_WERROR=ON" scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$JOBS"
scripts/test-install.sh build
# The shipped content loads whole: every scene, record, material, shader, model, controller, clip.
build/tools/refit/refit check assets

if [ "${REFIT_SKIP_SANITIZERS:-0}" != "1" ]; then
    BUILD_DIR=build-sanitize BUILD_TYPE=RelWithDebInfo CMAKE_ARGS="-DREFIT_SANITIZE=ON -DREFIT_BENCH=OFF" scripts/setup.sh
    # Mesa's software rasterizer keeps a few allocations until exit; only those are suppressed.
    export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ASAN_OPTIONS="detect_leaks=1" ctest --test-dir build-sanitize --output-on-failure -j "$JOBS" -LE gl
    # With Mesa's driver loaded, gcc 12's leak checker reads the driver's dynamic thread-local
    # blocks wrongly and crashes at exit (after the tests passed); the GL tests run with every
    # address and undefined-behaviour check but that exit-time leak scan.
    ASAN_OPTIONS="detect_leaks=0" ctest --test-dir build-sanitize --output-on-failure -j "$JOBS" -L gl
fi
