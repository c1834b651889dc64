#!/usr/bin/env bash
# Builds refit (installing what it needs) and plays the exhibit from the project's first scene:
# in a window when a display is there, headless otherwise. Extra arguments go to `refit run`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what running needs: the host, without the tests and benchmarks.
BUILD_DIR=build CMAKE_ARGS="-DBUILD_TESTING=OFF -DREFIT_BENCH=OFF" BUILD_TARGETS=refit scripts/setup.sh
exec build/tools/refit/refit run assets "$@"
