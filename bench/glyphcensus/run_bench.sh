#!/usr/bin/env bash
# glyphcensus's Characters mode and char 3-grams beside their plain C peers, on one core.
#   bench/glyphcensus/run_bench.sh [build-dir] [rounds] [core]
# The build is a Release one (cmake -DCMAKE_BUILD_TYPE=Release) with the targets
# glyphcensus_bench, glyphcensus_peer_chars and glyphcensus_peer_grams. The first part
# generates the data when it is missing, times the core in process and checks its counts
# against the Python oracle; the second runs ours and the peer in turn as whole processes
# (rounds.py) and prints best and median, the ratio, and what each counted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-release}
rounds=${2:-5}
core=${3:-0}
bin="$build/bin"
data="$build/bench-data/glyphcensus"
taskset -c "$core" "$bin/glyphcensus_bench" --data "$data" --repeat "$rounds"
python3 "$here/rounds.py" --core "$core" --rounds "$rounds" \
    chars "$data/fr100.txt" "$bin/glyphcensus_bench" "$bin/glyphcensus_peer_chars" \
    grams "$data/fr10.txt" "$bin/glyphcensus_bench" "$bin/glyphcensus_peer_grams"
