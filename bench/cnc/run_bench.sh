#!/usr/bin/env bash
# Times the saved-concordance benchmark: a concordance of generated lines (or the one given
# with --file) saved and read against cp of the same file, in turn, several rounds; then two
# concordances of half as many lines merged against reading the merged file. Best and median.
# CORE=n pins the run to one core.
#   bench/cnc/run_bench.sh [build-dir] [--lines N] [--rounds R] [--seed S] [--file F.cnc]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
shift || true
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")
"${pin[@]}" "$build/bin/cnc_bench" "$@"
