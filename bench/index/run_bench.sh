#!/usr/bin/env bash
# Times index_bench against an SQLite token table in the same interleaved rounds, one core:
# making the index of the KJV x5 (and x25) against building the table in plain Python, and
# listing every place of LORD with the index loaded against the sqlite3 command's query; then
# the clusters, relationships and moving window of the x5 index (the loading not counted)
# against their plain-Python peers (computation_peers.py).
# Prints each run's best and median, the ratios of medians and the files' sizes, then checks
# the places of LORD against grep.
#   bench/index/run_bench.sh [build-dir] [--rounds N] [--data DIR]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
# Data (made when missing): the KJV from the bible command, x5 (21.5 MB) and x25 (107 MB).
set -euo pipefail
build=${1:-build-release}
shift || true
rounds=3
data=$build/bench_data/index
while [[ $# -gt 0 ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build/bin" && pwd)
core=${CORE:-$(($(nproc) - 1))}
pin=(taskset -c "$core")
export LC_ALL=C

mkdir -p "$data"
data=$(cd "$data" && pwd)
cd "$data"
[[ -f kjv1.txt ]] || bible 'gen1:1-rev22:21' > kjv1.txt
[[ -f kjv_x5.txt ]] || for _ in 1 2 3 4 5; do cat kjv1.txt; done > kjv_x5.txt
[[ -f kjv_x25.txt ]] || for _ in $(seq 5); do cat kjv_x5.txt; done > kjv_x25.txt

# One timed run: its wall-clock seconds appended to $1, its output in $1.stdout.
timed() {
    local out=$1
    shift
    local t0 t1
    t0=$(date +%s.%N)
    "${pin[@]}" "$@" > "$out.stdout" 2> "$out.stderr" || { echo "FAILED: $*" >&2; cat "$out.stderr" >&2; exit 1; }
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l >> "$out"
}

lord_query="SELECT id, text, pos FROM tokens WHERE type = (SELECT id FROM types WHERE word = 'LORD');"
work=$(mktemp -d)
for ((r = 1; r <= rounds; r++)); do
    timed "$work/index_x5" "$bin/index_bench" make idx_x5.tokens kjv_x5.txt
    timed "$work/sqlite_x5" python3 "$here/sqlite_peer.py" kjv_x5.db kjv_x5.txt
    timed "$work/index_x25" "$bin/index_bench" make idx_x25.tokens kjv_x25.txt
    # The places of LORD: in the process with the index loaded, and by the sqlite3 command.
    "${pin[@]}" "$bin/index_bench" query idx_x5.tokens LORD > "$work/lord.out"
    awk '/^LORD /{sub(/us=/, "", $3); print $3 / 1e6}' "$work/lord.out" >> "$work/lord_index"
    timed "$work/lord_sqlite" sqlite3 kjv_x5.db "$lord_query"
    # The computations: index_bench prints its own time (ms=) with the index loaded.
    for what in clusters relationships "window 1000 4"; do
        key=${what%% *}
        # shellcheck disable=SC2086
        "${pin[@]}" "$bin/index_bench" $key idx_x5.tokens ${what#$key} > "$work/$key.out"
        awk '{for (i = 1; i <= NF; i++) if ($i ~ /^ms=/) {sub(/ms=/, "", $i); print $i / 1e3}}' \
            "$work/$key.out" >> "$work/${key}_index"
    done
    # The clusters in order and the windows, as digests: equal in every round and across builds.
    grep -o 'digest=[0-9a-f]*' "$work/clusters.out" >> "$work/clusters_digests"
    grep -o 'digest=[0-9a-f]*' "$work/window.out" >> "$work/window_digests"
    timed "$work/clusters_peer" python3 "$here/computation_peers.py" ngrams kjv_x5.txt
    timed "$work/relationships_peer" python3 "$here/computation_peers.py" collocates kjv_x5.txt
    timed "$work/window_peer" python3 "$here/computation_peers.py" window 1000 4 kjv_x5.txt
done

stats() { sort -g "$1" | awk '{a[NR] = $1} END {printf "%.4f %.4f", a[1], a[int(NR / 2) + 1]}'; }
printf '%-12s %10s %10s\n' run best median
for run in index_x5 sqlite_x5 index_x25 lord_index lord_sqlite clusters_index clusters_peer \
    relationships_index relationships_peer window_index window_peer; do
    read -r best med <<< "$(stats "$work/$run")"
    printf '%-12s %10s %10s\n' "$run" "$best" "$med"
    eval "med_$run=$med"
done
idx_bytes=$(cat idx_x5.tokens idx_x5.types idx_x5.stats idx_x5.markup | wc -c)
echo "index x5 / sqlite build:   $(echo "$med_index_x5 / $med_sqlite_x5" | bc -l | cut -c1-6) (target 0.1)"
echo "index x25 / index x5:      $(echo "$med_index_x25 / $med_index_x5" | bc -l | cut -c1-6) (target 5)"
echo "LORD in process / sqlite3: $(echo "$med_lord_index / $med_lord_sqlite" | bc -l | cut -c1-6) (target 0.5)"
echo "clusters / n-grams:        $(echo "$med_clusters_index / $med_clusters_peer" | bc -l | cut -c1-6) (target 0.1)"
echo "relationships / peer:      $(echo "$med_relationships_index / $med_relationships_peer" | bc -l | cut -c1-6) (target 0.05)"
echo "moving window / peer:      $(echo "$med_window_index / $med_window_peer" | bc -l | cut -c1-6) (target 0.1)"
echo "index files / sqlite file: $idx_bytes / $(wc -c < kjv_x5.db) bytes"
places=$(awk '/^LORD /{sub(/places=/, "", $2); print $2}' "$work/lord.out")
rows=$(sqlite3 kjv_x5.db "$lord_query" | wc -l)
grep_all=$(grep -o -w -i lord kjv_x5.txt | wc -l)
grep_s=$(grep -o -w -i "lord's" kjv_x5.txt | wc -l)
echo "LORD places: index $places, sqlite $rows, grep -w -i lord $grep_all less $grep_s LORD's = $((grep_all - grep_s))"
echo "clusters: $(grep -o 'clusters=[0-9]*' "$work/clusters.out"), $(sort -u "$work/clusters_digests" | tr '\n' ' ')"
echo "windows: $(grep -o 'windows=[0-9]*' "$work/window.out"), $(sort -u "$work/window_digests" | tr '\n' ' ')"
rm -rf "$work"
