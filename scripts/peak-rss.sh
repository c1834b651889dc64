#!/usr/bin/env bash
# Peak resident memory of a headless run of the shipped visit, as /usr/bin/time -v reports it,
# with what was resident when the peak was reached: anonymous memory (heap, driver buffers) and
# mapped files (the libraries' code and data).
#
#   scripts/peak-rss.sh [--cores 0-1] [--seconds S] [--record] [--refit build/tools/refit/refit]
#                       [PROJECT]
#
# Without --seconds the whole visit plays as the exhibit runs it; --record records it too (into a
# temporary folder, removed after: the encoder's memory counts then); --seconds S plays the
# project's first scene for S seconds instead, or the scene file given as PROJECT (`--seconds 0.05
# assets/scenes/exhibit.json`: the exhibit's start). --cores pins the run (taskset list syntax), so
# that the rasterizer and the encoder get that many threads.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
refit=$root/build/tools/refit/refit
cores=""
seconds=""
record=""
project=$root/assets
while [[ $# -gt 0 ]]; do
    case $1 in
    --cores) cores=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --record) record=1; shift ;;
    --refit) refit=$2; shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "peak-rss.sh: unknown option $1" >&2; exit 2 ;;
    *) project=$1; shift ;;
    esac
done
[[ -x $refit ]] || { echo "peak-rss.sh: no refit host at $refit (build first)" >&2; exit 1; }
if [[ -f $project && -n $seconds ]]; then
    :
elif [[ -f $project ]]; then
    echo "peak-rss.sh: a scene file plays for --seconds S only" >&2
    exit 2
elif [[ ! -d $project ]]; then
    echo "peak-rss.sh: no project folder or scene file at $project" >&2
    exit 1
fi

pin=()
[[ -n $cores ]] && pin=(taskset -c "$cores")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
what=(--no-record)
[[ -n $record ]] && what=(--out "$work/visit")
[[ -n $seconds ]] && what=(--seconds "$seconds")
start=$(date +%s.%N)
"${pin[@]}" /usr/bin/time -v -o "$work/time" "$refit" run "$project" --headless "${what[@]}" \
    >"$work/log" 2>&1 &
timer=$!
# The split at the peak: the host's own /proc entry, sampled until it exits.
anon=0 file=0 high=0 host=""
while kill -0 "$timer" 2>/dev/null; do
    [[ -z $host ]] && host=$(pgrep -P "$timer" | head -n 1 || true)
    if [[ -n $host ]] && read -r a f < <(awk '/^RssAnon/ {a = $2} /^RssFile/ {f = $2}
            END {if (a != "") print a, f}' "/proc/$host/status" 2>/dev/null); then
        if ((a + f > high)); then high=$((a + f)) anon=$a file=$f; fi
    fi
    sleep 0.05
done
wait "$timer" || { echo "peak-rss.sh: the run failed" >&2; tail -n 5 "$work/log" >&2; exit 1; }
end=$(date +%s.%N)
kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
faults=$(awk -F': ' '/Minor \(reclaiming a frame\) page faults/ {print $2}' "$work/time")
printf 'peak RSS %d MB (at the peak about %d MB anonymous, %d MB files), %s minor page faults, ' \
    $((kb / 1024)) $((anon / 1024)) $((file / 1024)) "$faults"
label="the visit"
[[ -n $record ]] && label="the visit, recorded"
[[ -n $seconds ]] && label="the first scene for $seconds s"
[[ -f $project ]] && label="$(basename "$project") for $seconds s"
printf '%.1f s wall, %s%s\n' "$(echo "$end - $start" | bc)" "$label" "${cores:+ on cores $cores}"
