#!/usr/bin/env bash
# Times the word-list benchmark (1,000,000 generated entries: build, sort by frequency, sort
# alphabetically, save the ".lst", read it back and compare) with peak memory. Each step shows
# wall-clock and processor time; CORE=n pins the run to one core.
#   bench/wordlist/run_bench.sh [build-dir] [--entries N] [--seed S]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
shift || true
bin="$build/bin/wordlist_bench"
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")
"${pin[@]}" /usr/bin/time -v "$bin" "$@" 2>&1 |
    grep -E '^(entries|build|sort|save|read|file|equal)|Maximum resident|Elapsed'
