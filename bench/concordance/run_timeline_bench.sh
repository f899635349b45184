#!/usr/bin/env bash
# Times the concordance timeline beside MakeConcordance in the same run, on one core, 5 rounds:
# the King James Bible 25 times (bench/recaster_convert/make_data.sh) cut into TEXTS texts
# (default 1,000) whose modification times, the texts' dates, step back one week each from
# 2020-06-01; "lord", whole word, case-insensitive, 80 characters a line, periods of UNIT
# (default months). Prints the best and median of each and the ratio of the medians.
#   [CORE=n] [TEXTS=n] [UNIT=u] bench/concordance/run_timeline_bench.sh [build-dir] [data-dir]
set -euo pipefail
build=${1:-build-release}
data=${2:-$build/bench_data/recaster}
text=$data/kjv_lf.txt
[ -f "$text" ] || bench/recaster_convert/make_data.sh "$data"
texts=${TEXTS:-1000}
unit=${UNIT:-months}
core=${CORE:-0}
dated=$(mktemp -d)
trap 'rm -rf "$dated"' EXIT
export LC_ALL=C
split -n "l/$texts" -a 4 -d "$text" "$dated/t"
k=0
for f in "$dated"/t*; do
    touch -d "2020-06-01 12:00 UTC - $k weeks" "$f"
    k=$((k + 1))
done

stats() { # best and median of the numbers on stdin
    sort -g | awk '{ a[NR] = $1 } END { printf "%d %d\n", a[1], a[int((NR + 1) / 2)] }'
}
make_ms=() timeline_ms=()
for _ in 1 2 3 4 5; do
    out=$(taskset -c "$core" "$build/bin/concordance_bench" --timeline "$unit" lord "$dated" 2> /dev/null)
    make_ms+=("$(sed -n 's/^ok .* ms=\([0-9]*\).*/\1/p' <<< "$out")")
    timeline_ms+=("$(sed -n 's/^timeline .* ms=\([0-9]*\).*/\1/p' <<< "$out")")
    last=$out
done
read -r mb mm < <(printf '%s\n' "${make_ms[@]}" | stats)
read -r tb tm < <(printf '%s\n' "${timeline_ms[@]}" | stats)
echo "$last"
echo "MakeConcordance   best ${mb} ms median ${mm} ms"
echo "ComputedTimeline  best ${tb} ms median ${tm} ms  ratio $(echo "$tm / $mm" | bc -l | cut -c1-6)"
