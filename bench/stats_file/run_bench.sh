#!/usr/bin/env bash
# Times saving and reading a statistics file of 100,000 generated texts against a cp of it.
#   bench/stats_file/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
taskset -c 0 "$build/bin/stats_file_bench" --texts 100000 --runs 5
