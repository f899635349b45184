#!/usr/bin/env bash
# Times the chosen texts over 10,000 and 100,000 generated files (growth should be linear).
#   bench/chosen_texts/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
for n in 10000 100000; do
    echo "== $n files"
    taskset -c 0 "$build/bin/chosen_texts_bench" --files "$n"
done
