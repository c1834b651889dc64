#!/usr/bin/env bash
# Usage: scripts/soak.sh [SIMULATED_SECONDS] [SEED]
# Plays every scene of the bundled projects for SIMULATED_SECONDS (default 3600: an hour of visits)
# under the address and undefined-behaviour sanitizers, driven by a random script of taps, drags,
# two-finger touches, target statuses and pauses, and samples the process's memory. Prints, per
# scene, the frames played, errors logged (and the commonest error texts), peak RSS, and the RSS
# growth from the end of the first quarter of the run to the end (a leak or an ever-growing cache
# shows as growth). A script for people, not a CI step. Builds build-sanitize if it is missing
# (SOAK_BUILD=build soaks a release build instead).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
seed="${2:-1}"
build="${SOAK_BUILD:-build-sanitize}"
if [ ! -x "$build/tools/refit/refit" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFIT_SANITIZE=ON \
        -DREFIT_BENCH=OFF
    cmake --build "$build" -j 4 --target refit
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
# ASan keeps up to 256 MB of freed memory in quarantine, which shows as growth;
# SOAK_ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=0" measures the program's own.
export ASAN_OPTIONS="${SOAK_ASAN_OPTIONS:-detect_leaks=1}"

printf '%-32s %9s %7s %10s %12s %6s\n' scene frames errors "peak MB" "growth MB" exit
status=0
for scene in assets/scenes/*.json assets/demo/scenes/*.json; do
    name=$(basename "$scene" .json)
    script="$work/$name.json"
    python3 - "$scene" "$seconds" "$seed" > "$script" <<'PY'
import json, random, sys
scene, seconds, seed = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
rng = random.Random(f"{seed}:{scene}")
targets = []
def walk(objects, path):
    for o in objects:
        p = f"{path}/{o['name']}" if path else o["name"]
        if any(c.get("type") == "TrackedTarget" for c in o.get("components", [])):
            targets.append(p)
        walk(o.get("children", []), p)
walk(json.load(open(scene)).get("objects", []), "")
statuses = ["no-pose", "limited", "detected", "tracked", "extended-tracked"]
dt = 1 / 30
steps, t, paused = [], 0.0, False
point = lambda: [round(rng.uniform(0, 1280), 1), round(rng.uniform(0, 720), 1)]
while t < seconds:
    kind = rng.choices(["tap", "drag", "touches", "target", "pause", "wait"],
                       [30, 15, 5, 10 if targets else 0, 3, 37])[0]
    if kind == "tap":
        steps.append({"click": point()}); t += 2 * dt
    elif kind == "drag":
        frames = rng.randint(3, 30)
        steps.append({"drag": point(), "by": [rng.uniform(-600, 600), rng.uniform(-300, 300)],
                      "frames": frames}); t += (frames + 2) * dt
    elif kind == "touches":
        steps.append({"touches": [point(), point()]})
        steps.append({"frames": rng.randint(1, 20)})
        steps.append({"touches": []}); t += 0.4
    elif kind == "target":
        steps.append({"target": rng.choice(targets), "status": rng.choice(statuses)})
    elif kind == "pause":
        paused = not paused
        steps.append({"pause": paused})
    if not paused or kind == "wait":
        wait = round(rng.uniform(0.1, 8.0), 2)
        steps.append({"seconds": wait}); t += wait
if paused:
    steps.append({"pause": False})
steps.append({"note": "soak ends"})
print(json.dumps({"dt": dt, "steps": steps}))
PY
    out="$work/$name.out"
    /usr/bin/time -f "%M" -o "$work/$name.peak" "$build/tools/refit/refit" play "$scene" \
        --script "$script" > "$out" 2> "$work/$name.err" &
    pid=$!
    samples="$work/$name.rss"
    : > "$samples"
    while kill -0 "$pid" 2> /dev/null; do
        child=$(pgrep -P "$pid" | head -1 || true)
        [ -n "$child" ] && { awk '/^VmRSS/ {print $2}' "/proc/$child/status" >> "$samples" 2> /dev/null || true; }
        sleep 0.2
    done
    code=0
    wait "$pid" || code=$?
    [ "$code" -eq 0 ] || status=1
    frames=$(grep '"note":"soak ends"' "$out" | grep -o '"frame":[0-9]*' | grep -o '[0-9]*$' || echo 0)
    errors=$(grep -c '"level":"error"' "$out" || true)
    read -r peak growth < <(python3 - "$samples" "$work/$name.peak" <<'PY'
import sys
rss = [int(line) for line in open(sys.argv[1]) if line.strip()]
peak = int(open(sys.argv[2]).read().split()[-1])
if len(rss) < 8:
    print(f"{peak / 1024:.0f} n/a"); sys.exit()
start = rss[max(1, len(rss) // 4)]
print(f"{peak / 1024:.0f} {(rss[-1] - start) / 1024:+.0f}")
PY
)
    printf '%-32s %9s %7s %10s %12s %6s\n' "$scene" "${frames:-0}" "$errors" "$peak" "$growth" "$code"
    grep '"level":"error"' "$out" | sed 's/.*"text":"\(.*\)"}$/\1/' | sort | uniq -c | sort -rn |
        head -n 3 | cut -c1-160 | sed 's/^/    /' || true
    if [ "$code" -ne 0 ]; then
        tail -n 5 "$work/$name.err" | sed 's/^/    /'
    fi
done
exit "$status"
