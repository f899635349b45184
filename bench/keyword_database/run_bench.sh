#!/usr/bin/env bash
# The key-word database of 1,000 generated key-words files zipped, against the set-based Python
# reference (peer.py) over the same lists' word files, in interleaved rounds on one core. Prints
# each round, then best and median of each.
#   bench/keyword_database/run_bench.sh [build-dir] [data-dir] [rounds]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release); CORE=n pins the runs (default 2).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-release}
data=${2:-/tmp/keyword-database-bench}
rounds=${3:-5}
core=${CORE:-2}
bin="$build/bin/keyword_database_bench"
[[ -f $data/lists.zip ]] || taskset -c "$core" "$bin" --make "$data"
ours=() peer=() rest=()
for r in $(seq 1 "$rounds"); do
    out=$(taskset -c "$core" "$bin" --run "$data/lists.zip" --out "$data/ours.txt")
    t=$(sed -n 's/^build \([0-9.]*\) s.*/\1/p' <<<"$out")
    o=$(sed -n 's/^\(clusters\|timeline\|centrality\) \([0-9.]*\) s.*/\1 \2/p' <<<"$out" | tr '\n' ' ')
    p=$(taskset -c "$core" python3 "$here/peer.py" "$data" "$data/peer.txt" |
        sed -n 's/^peer \([0-9.]*\) s.*/\1/p')
    echo "round $r: ours $t s ($o), peer $p s"
    ours+=("$t") peer+=("$p")
done
stats() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {printf "best %s median %s", a[1], a[int((NR+1)/2)]}'; }
echo "$out" | head -1
echo "ours: $(stats "${ours[@]}")"
echo "peer: $(stats "${peer[@]}")"
