#!/usr/bin/env bash
# Runs a command on a virtual display of its own. Xvfb picks a free display number itself
# (-displayfd), so that test runs started side by side never race for one.
set -euo pipefail
number=$(mktemp)
trap 'kill "$server" 2>/dev/null || true; rm -f "$number"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
for _ in $(seq 100); do
    [ -s "$number" ] && break
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$number" ] || { echo "Xvfb gave no display within 10 s" >&2; exit 1; }
DISPLAY=":$(head -n1 "$number")" "$@"
