#!/usr/bin/env bash
# Builds refit (installing what it needs) and plays the exhibit from the project's first scene:
# in a window when a display is there, headless otherwise. Extra arguments go to `refit run`.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build scripts/setup.sh
exec build/tools/refit/refit run assets "$@"
