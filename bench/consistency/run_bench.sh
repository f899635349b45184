#!/usr/bin/env bash
# The detailed consistency list of 1,000 generated word lists (1.87 M entries, 12,550 words,
# Zipf-like) zipped, against the set-based Python reference (peer.py) over the same lists'
# count files, in interleaved rounds on one core. Prints each round, then best and median of
# each, the peak memory, and whether the two results agree.
#   bench/consistency/run_bench.sh [build-dir] [data-dir] [rounds]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release); CORE=n pins the runs (default 2).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-release}
data=${2:-/tmp/consistency-bench}
rounds=${3:-3}
core=${CORE:-2}
bin="$build/bin/consistency_bench"
# 1,876,800 asked for gives 1,873,860 entries with the default seed.
[[ -f $data/lists.zip ]] || taskset -c "$core" "$bin" --make "$data" --entries 1876800
ours=() peer=() peaks=()
for r in $(seq 1 "$rounds"); do
    out=$(taskset -c "$core" /usr/bin/time -v "$bin" --run "$data/lists.zip" \
        --out "$data/ours.txt" 2>&1)
    t=$(sed -n 's/^make \([0-9.]*\) s.*/\1/p' <<<"$out")
    m=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$out")
    p=$(taskset -c "$core" python3 "$here/peer.py" "$data" "$data/peer.txt" |
        sed -n 's/^peer \([0-9.]*\) s/\1/p')
    echo "round $r: ours $t s (peak $((m / 1024)) MiB), peer $p s"
    ours+=("$t") peer+=("$p") peaks+=("$m")
done
stats() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "best %s median %s", a[1], a[int((NR+1)/2)]}'; }
echo "ours: $(stats "${ours[@]}")"
echo "peer: $(stats "${peer[@]}")"
python3 "$here/compare.py" "$data/ours.txt" "$data/peer.txt"
