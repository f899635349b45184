#!/usr/bin/env bash
# Times the concordance-list benchmark: a three-level sort (word right of the hit by locale,
# ignoring case; file; word number) of generated lines against GNU sort of the same keys, and
# the list's stream saved and read against cp of the same bytes, in turn, several rounds; then
# the sort of a quarter, a half and all of the lines, to show how its time grows.
# CORE=n pins the run to one core.
#   bench/concordance_list/run_bench.sh [build-dir] [--lines N] [--rounds R] [--seed S] [--file F.cnc]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
shift || true
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")
"${pin[@]}" "$build/bin/concordance_list_bench" "$@"
