#!/usr/bin/env bash
# Installs a built refit into a temporary prefix and checks the installed copy as a user would
# meet it: the installed host plays the installed exhibit (from a folder with no assets of its
# own), another project builds against the exported package, and CPack makes a Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --install "$BUILD_DIR" --prefix "$work/prefix" > /dev/null
(cd "$work" && "$work/prefix/bin/refit" --quiet run --headless --seconds 1 --screenshot shot.png)
test -s "$work/shot.png"
(cd "$work" && "$work/prefix/bin/refit" play "$work/prefix/share/refit/assets/scenes/exhibit.json" \
    --script "$OLDPWD/tests/scenes/exhibit_visit.json" \
    --expect "$OLDPWD/tests/scenes/exhibit_visit.expected.jsonl")

cmake -S tests/package/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" > /dev/null
cmake --build "$work/consumer" > /dev/null
"$work/consumer/consumer"

(cd "$BUILD_DIR" && cpack -G DEB -B "$work/deb" > /dev/null)
deb="$(ls "$work"/deb/refit_*.deb)"
dpkg-deb -f "$deb" Depends | grep -q libavcodec
echo "install check: the installed host played the exhibit; $(basename "$deb") built"
