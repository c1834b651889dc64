#!/usr/bin/env bash
# Peak resident memory of a headless run of the shipped visit, as /usr/bin/time -v reports it.
#
#   scripts/peak-rss.sh [--cores 0-1] [--seconds 10] [--refit build/tools/refit/refit] [PROJECT]
#
# --cores pins the run (taskset list syntax), so that the rasterizer gets that many threads.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
refit=$root/build/tools/refit/refit
cores=""
seconds=10
project=$root/assets
while [[ $# -gt 0 ]]; do
    case $1 in
    --cores) cores=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --refit) refit=$2; shift 2 ;;
    -h | --help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) project=$1; shift ;;
    esac
done
[[ -x $refit ]] || { echo "peak-rss.sh: no refit host at $refit (build first)" >&2; exit 1; }

pin=()
[[ -n $cores ]] && pin=(taskset -c "$cores")
report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s.%N)
"${pin[@]}" /usr/bin/time -v -o "$report" "$refit" run "$project" --headless --seconds "$seconds" \
    >/dev/null 2>&1 || { echo "peak-rss.sh: the run failed" >&2; cat "$report" >&2; exit 1; }
end=$(date +%s.%N)
kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
faults=$(awk -F': ' '/Minor \(reclaiming a frame\) page faults/ {print $2}' "$report")
printf 'peak RSS %d MB, %s minor page faults, %.1f s wall%s\n' $((kb / 1024)) "$faults" \
    "$(echo "$end - $start" | bc)" "${cores:+ on cores $cores}"
