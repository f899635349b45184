#!/usr/bin/env bash
# Times the source-text loader on one core: a 1 GiB text chunk by chunk, and a 100 MB zip
# member against unzip -p.
#   bench/loader/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
shift || true
taskset -c 0 "$build/bin/loader_bench" "$@"
