#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS] [CORES]
# Builds the fuzz targets with clang (build-fuzz, -DREFIT_FUZZ=ON) and runs every one of them for
# SECONDS (default 60) each, at most CORES (default 4) at a time, starting from the corpora in
# fuzz/corpus. New inputs go to build-fuzz/corpus (copy the interesting ones into fuzz/corpus by
# hand); crashes to build-fuzz/crashes/<target>. Prints runs, coverage and crashes per target and
# exits non-zero when a target crashed. A script for people, not a CI step.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cores="${2:-4}"
build=build-fuzz

# target : corpus folder under fuzz/corpus
targets=(
    SceneLoaderFuzz:scenes
    CaptionTrackFuzz:captions
    RecordsFuzz:records
    MaterialFuzz:materials
    ShaderFuzz:shaders
    AnimatorControllerFuzz:animators
    ScriptFuzz:scripts
    ImageFuzz:images
    GltfLoaderFuzz:models
    VideoDataFuzz:videodata
)

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DREFIT_FUZZ=ON -DREFIT_BENCH=OFF -DBUILD_TESTING=OFF
fi
names=()
for t in "${targets[@]}"; do names+=("fuzz_${t%%:*}"); done
cmake --build "$build" -j "$cores" --target "${names[@]}"

mkdir -p "$build/logs"
run_one() {
    local target="${1%%:*}" corpus="${1##*:}" build="$2" seconds="$3"
    local work="$build/corpus/$corpus" crashes="$build/crashes/$target"
    mkdir -p "$work" "$crashes"
    # One process, one core; the rss limit catches a decoder that takes gigabytes.
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$corpus" \
        > "$build/logs/$target.log" 2>&1 || true
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$cores" -I{} bash -c 'run_one "$@"' _ {} "$build" "$seconds"

failed=0
printf '%-24s %12s %8s %8s %8s\n' target runs coverage features crashes
for t in "${targets[@]}"; do
    target="${t%%:*}"
    log="$build/logs/$target.log"
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
    crashes=$(find "$build/crashes/$target" -type f | wc -l)
    printf '%-24s %12s %8s %8s %8s\n' "$target" "${runs:-0}" "${cov:-0}" "${ft:-0}" "$crashes"
    [ "$crashes" -eq 0 ] || failed=1
done
exit "$failed"
