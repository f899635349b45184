#!/usr/bin/env bash
# Times concordance_bench against grep and ripgrep on one core, 5 rounds each in turn: the
# King James Bible 25 times (bench/recaster_convert/make_data.sh), "lord", whole word,
# case-insensitive, 80 characters a line. Prints each one's best and median, the ratio of the
# medians, and our peak memory; then 1,000 characters a line.
#   [CORE=n] bench/concordance/run_bench.sh [build-dir] [data-dir]   (a Release build)
set -euo pipefail
build=${1:-build-release}
data=${2:-$build/bench_data/recaster}
text=$data/kjv_lf.txt
[ -f "$text" ] || bench/recaster_convert/make_data.sh "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LC_ALL=C
core=${CORE:-0} # the one core the runs use

time_of() { # prints seconds of one run of the command
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
}
stats() { # best and median of the numbers on stdin
    sort -g | awk '{ a[NR] = $1 } END { printf "%.3f %.3f\n", a[1], a[int((NR + 1) / 2)] }'
}

ours=() grep_t=() rg_t=()
have_rg=0
command -v rg > /dev/null && have_rg=1
for _ in 1 2 3 4 5; do
    ours+=("$(time_of taskset -c "$core" "$build/bin/concordance_bench" --chars 80 lord "$text")")
    grep_t+=("$(time_of taskset -c "$core" sh -c "grep -o -i -E '.{0,40}\\blord\\b.{0,40}' '$text' > '$out/g'")")
    if [ $have_rg = 1 ]; then
        rg_t+=("$(time_of taskset -c "$core" sh -c "rg -o -i '.{0,40}\\blord\\b.{0,40}' '$text' > '$out/r'")")
    fi
done
read -r ob om < <(printf '%s\n' "${ours[@]}" | stats)
read -r gb gm < <(printf '%s\n' "${grep_t[@]}" | stats)
echo "concordance_bench best ${ob}s median ${om}s"
echo "grep             best ${gb}s median ${gm}s  ratio $(echo "$om / $gm" | bc -l | cut -c1-5)"
if [ $have_rg = 1 ]; then
    read -r rb rm_ < <(printf '%s\n' "${rg_t[@]}" | stats)
    echo "ripgrep          best ${rb}s median ${rm_}s  ratio $(echo "$om / $rm_" | bc -l | cut -c1-5)"
else
    echo "ripgrep not installed: its ratio is skipped"
fi
echo "lines and peak: $(taskset -c "$core" "$build/bin/concordance_bench" --chars 80 lord "$text")"
echo "1,000 characters a line: $(taskset -c "$core" "$build/bin/concordance_bench" --chars 1000 lord "$text")"
echo "matches (rg --count-matches -w -i lord): $(command -v rg > /dev/null && rg --count-matches -w -i lord "$text" || echo n/a)"
