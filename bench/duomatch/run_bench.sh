#!/usr/bin/env bash
# Times the minimal-pairs run on 8,000, 16,000 and all words of 5 letters or more of the
# American English dictionary, on one core, with peak memory; then, on all of them, the whole
# process of ours and of the indexed Python peer (peer.py) in turn, ROUNDS rounds, with best
# and median and the peer's time over ours. The two results files must hold the same pairs.
#   bench/duomatch/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
#   CORE=N picks the core (default 0), ROUNDS=N the rounds (default 5).
set -euo pipefail
build=${1:-build-release}
bin="$build/bin/duomatch_bench"
peer="$(dirname "$0")/peer.py"
core=${CORE:-0}
rounds=${ROUNDS:-5}
for n in 8000 16000 all; do
    args=()
    [[ $n != all ]] && args=(--words "$n")
    echo "== $n words"
    taskset -c "$core" /usr/bin/time -v "$bin" "${args[@]}" 2>&1 |
        grep -E '^(words|read)|Maximum resident'
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --make-input "$work/words.tsv"
# One timed run: wall seconds, user+system seconds and peak kilobytes appended to a file.
timed() {
    local into=$1
    shift
    taskset -c "$core" /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" >/dev/null
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/t" >>"$work/$into"
}
for ((r = 1; r <= rounds; ++r)); do
    timed ours "$bin" --input "$work/words.tsv" --out "$work/ours.txt"
    timed peer python3 "$peer" "$work/words.tsv" "$work/peer.txt"
done
echo "== all words, whole process, $rounds rounds in turn on core $core"
python3 "$peer" --compare "$work/ours.txt" "$work/peer.txt"
# Column c of a timings file: its best and median.
stats() { sort -g -k"$2" "$work/$1" | awk -v c="$2" '{ v[NR] = $c } END {
    print v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
read -r ob om < <(stats ours 1)
read -r pb pm < <(stats peer 1)
read -r oc ocm < <(stats ours 2)
read -r pc pcm < <(stats peer 2)
read -r _ omem < <(stats ours 3)
read -r _ pmem < <(stats peer 3)
awk -v ob="$ob" -v om="$om" -v pb="$pb" -v pm="$pm" -v oc="$oc" -v ocm="$ocm" -v pc="$pc" \
    -v pcm="$pcm" -v omem="$omem" -v pmem="$pmem" 'BEGIN {
    printf "ours  wall best %.3f s median %.3f s  cpu best %.2f s median %.2f s  %d KB\n", ob, om, oc, ocm, omem
    printf "peer  wall best %.3f s median %.3f s  cpu best %.2f s median %.2f s  %d KB\n", pb, pm, pc, pcm, pmem
    printf "peer/ours  wall best %.2fx median %.2fx  cpu best %.2fx median %.2fx\n", pb / ob, pm / om, pc / oc, pcm / ocm
}'
