#!/usr/bin/env bash
# Runs every benchmark program of a build and prints one table: name, median real time, p99 (where the
# benchmark reports a p99 counter) and the change of the median against the previous run.
# Each program's Google Benchmark JSON is kept under BUILD/bench-results/<timestamp>/.
#
#   bench/run.sh [--build DIR] [--cores 0-1] [--repetitions N] [--filter REGEX] [--min-time S]
#                [--programs core,render,...]
#
# --cores pins every program to those cores (taskset list syntax); --filter is passed to
# --benchmark_filter; --programs limits the run to refit_bench_<name> programs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
cores=""
reps=5
filter=""
min_time=""
programs=""
while [[ $# -gt 0 ]]; do
    case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --repetitions) reps=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

results=$build/bench-results
stamp=$(date -u +%Y%m%dT%H%M%SZ)
out=$results/$stamp
previous=$(ls -1d "$results"/*/ 2>/dev/null | sort | tail -n 1 || true)
mkdir -p "$out"

mapfile -t bins < <(find "$build/bench" -type f -name 'refit_bench_*' -perm -u+x | sort)
if [[ ${#bins[@]} -eq 0 ]]; then
    echo "bench/run.sh: no benchmark programs under $build/bench (configure with REFIT_BENCH=ON)" >&2
    exit 1
fi

pin=()
[[ -n $cores ]] && pin=(taskset -c "$cores")
args=(--benchmark_repetitions="$reps" --benchmark_out_format=json)
[[ -n $filter ]] && args+=(--benchmark_filter="$filter")
[[ -n $min_time ]] && args+=(--benchmark_min_time="$min_time")

failed=0
for bin in "${bins[@]}"; do
    name=$(basename "$bin")
    if [[ -n $programs ]] && [[ ",$programs," != *",${name#refit_bench_},"* ]]; then
        continue
    fi
    echo "running $name${cores:+ on cores $cores}" >&2
    # Programs read their assets relative to the source tree.
    if ! (cd "$root" && "${pin[@]}" "$bin" "${args[@]}" --benchmark_out="$out/$name.json" \
        >"$out/$name.log" 2>&1); then
        echo "bench/run.sh: $name failed, see $out/$name.log" >&2
        failed=1
    fi
done

python3 - "$out" "${previous%/}" <<'EOF'
import json, math, os, sys

def load(folder):
    rows = {}
    if not folder or not os.path.isdir(folder):
        return rows
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".json"):
            continue
        try:
            data = json.load(open(os.path.join(folder, f)))
        except (OSError, ValueError):
            continue
        runs = {}
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            r = runs.setdefault(name, {"times": [], "unit": b.get("time_unit", "ns"), "p99": []})
            if b.get("run_type") == "aggregate":
                continue
            r["times"].append(b["real_time"])
            for k, v in b.items():
                if "p99" in k and isinstance(v, (int, float)):
                    r["p99"].append((k, v))
        for name, r in runs.items():
            if not r["times"]:
                continue
            t = sorted(r["times"])
            n = len(t)
            median = t[n // 2] if n % 2 else (t[n // 2 - 1] + t[n // 2]) / 2
            p99 = None
            if r["p99"]:
                vals = sorted(v for _, v in r["p99"])
                p99 = (vals[len(vals) // 2], r["p99"][0][0])
            rows[name] = (median, r["unit"], p99, n)
    return rows

now, before = load(sys.argv[1]), load(sys.argv[2] if len(sys.argv) > 2 else "")
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
def fmt(seconds):
    for unit, f in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if seconds >= f:
            return f"{seconds / f:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"

width = max([len(n) for n in now] + [9])
print(f"{'benchmark':<{width}}  {'median':>10}  {'p99':>22}  {'change':>8}  runs")
for name, (median, unit, p99, n) in now.items():
    m = median * scale.get(unit, 1e-9)
    p = f"{p99[0]:.4g} ({p99[1]})" if p99 else "-"
    change = "-"
    if name in before:
        b = before[name][0] * scale.get(before[name][1], 1e-9)
        if b > 0:
            change = f"{(m / b - 1) * 100:+.1f}%"
    print(f"{name:<{width}}  {fmt(m):>10}  {p:>22}  {change:>8}  {n}")
if len(sys.argv) > 2 and sys.argv[2]:
    print(f"(change against {os.path.basename(sys.argv[2])})")
EOF
echo "results in $out" >&2
exit $failed
