#!/usr/bin/env bash
# Times the minimal-pairs run on 8,000, 16,000 and all words of 5 letters or more of the
# American English dictionary, on one core, with peak memory.
#   bench/duomatch/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
bin="$build/bin/duomatch_bench"
for n in 8000 16000 all; do
    args=()
    [[ $n != all ]] && args=(--words "$n")
    echo "== $n words"
    taskset -c 0 /usr/bin/time -v "$bin" "${args[@]}" 2>&1 |
        grep -E '^(words|read)|Maximum resident'
done
