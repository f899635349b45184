#!/usr/bin/env bash
# Zips 20,480 results of 4,096 bytes in 40 numbered subfolders with the holder and with
# zip -q -r -j (interleaved, best and median of 5), then again with at most 256 open files;
# also times saving results into the batch folders against the holder's own save.
#   bench/batch_zip/run_bench.sh [build-dir]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
for tool in zip unzip; do
    command -v "$tool" >/dev/null || { echo "batch_zip: $tool is not installed (package $tool)"; exit 0; }
done
taskset -c 0 "$build/bin/batch_zip_bench" --files 20480 --size 4096 --runs 5
(ulimit -n 256 && taskset -c 0 "$build/bin/batch_zip_bench" --files 20480 --size 4096 --runs 1)
