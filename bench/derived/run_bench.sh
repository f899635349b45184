#!/usr/bin/env bash
# Times derived_bench on the "lord" concordance of bench/concordance (the King James Bible 25
# times, bench/recaster_convert/make_data.sh) on one core, 5 rounds, ours and the peer in turn.
# Prints best and median of each step and the checks:
#   clusters (2 to 4 words, window 5 and 5) against mawk counting the same word runs of the
#   hit-words file (positions 45 to 55) into a hash: at most 1.5 times;
#   linking 50,000 clusters against 5,000: at most 15 times (derived_bench links the two in
#   turn, many times, and gives each one's least processor time);
#   patterns and the plot each against a tenth of MakeConcordance's time in the same run: at
#   most 1.
# A further derived list: add its step to derived_bench and its name to "steps" below.
#   [CORE=n] bench/derived/run_bench.sh [build-dir] [data-dir]   (a Release build)
set -euo pipefail
build=${1:-build-release}
data=${2:-$build/bench_data/recaster}
text=$data/kjv_lf.txt
[ -f "$text" ] || bench/recaster_convert/make_data.sh "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LC_ALL=C
core=${CORE:-0}
steps="make clusters link5000 link50000 patterns plot"

time_of() { # seconds of one run of the command
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
}
stats() { # best and median of the numbers on stdin, to the microsecond (a linking of 5,000
    # clusters takes a few milliseconds: tenths of one would move its ratio by a few percent)
    sort -g | awk '{ a[NR] = $1 } END { printf "%.6f %.6f\n", a[1], a[int((NR + 1) / 2)] }'
}
# The same runs the clusters count: from each field with a word, 2 to 4 words without a gap,
# the last one at most at field 10 (position 54), upper-cased.
peer='BEGIN { FS = "\t" }
{ for (f = 1; f <= 10; f++) {
    if ($f == "") continue
    k = toupper($f)
    for (n = 2; n <= 4 && f + n <= 11; n++) {
        w = $(f + n - 1)
        if (w == "") break
        k = k " " toupper(w)
        c[k]++
    }
} }
END { n = 0; for (k in c) n++; print n }'

taskset -c "$core" "$build/bin/derived_bench" --words "$out/words.tsv" lord "$text" > "$out/first"
cat "$out/first"
mawk_t=()
for r in 1 2 3 4 5; do
    taskset -c "$core" "$build/bin/derived_bench" lord "$text" > "$out/ours$r"
    mawk_t+=("$(time_of taskset -c "$core" mawk "$peer" "$out/words.tsv")")
done
declare -A med
for s in $steps; do
    read -r b m < <(for r in 1 2 3 4 5; do
        awk -v s="$s" '$1 == s { v = $2; for (i = 3; i <= NF; i++) if ($i ~ /^link_ms=/) v = $i; sub(/.*=/, "", v); print v / 1000 }' "$out/ours$r"
    done | stats)
    med[$s]=$m
    echo "$s best ${b}s median ${m}s"
done
read -r pb pm < <(printf '%s\n' "${mawk_t[@]}" | stats)
echo "mawk clusters best ${pb}s median ${pm}s  (runs counted: $(mawk "$peer" "$out/words.tsv"))"
ratio() { echo "$1 / $2" | bc -l | cut -c1-5; }
echo "clusters / mawk: $(ratio "${med[clusters]}" "$pm") (at most 1.5)"
echo "link50000 / link5000: $(ratio "${med[link50000]}" "${med[link5000]}") (at most 15)"
echo "patterns / (make / 10): $(ratio "${med[patterns]}" "$(echo "${med[make]} / 10" | bc -l)") (at most 1)"
echo "plot / (make / 10): $(ratio "${med[plot]}" "$(echo "${med[make]} / 10" | bc -l)") (at most 1)"
