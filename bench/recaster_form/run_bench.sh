#!/usr/bin/env bash
# A folder run of recaster's form against unix2dos: the 107 MB corpus of
# bench/recaster_convert split into 10,000 files in 100 sub-folders, "Unix to Windows" into
# another folder; the counting pass over 100,000 files against find; the stop latency.
#   bench/recaster_form/run_bench.sh [BUILD-DIR] [DATA-DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-release}" && pwd)
data=${2:-$build/bench_data/recaster}
bin="$build/bin/recaster_form_bench"
[[ -f $data/kjv_lf.txt ]] || "$here/../recaster_convert/make_data.sh" "$data"
data=$(cd "$data" && pwd)
split="$data/split"
many="$data/many"
export QT_QPA_PLATFORM=offscreen LANTROVEX_HOME="$data/home"
mkdir -p "$LANTROVEX_HOME"

if [[ ! -d $split ]]; then
    python3 - "$data/kjv_lf.txt" "$split" <<'PY'
import os, sys
src, out = sys.argv[1], sys.argv[2]
lines = open(src, 'rb').read().split(b'\n')
per = -(-len(lines) // 10000)
for i in range(10000):
    d = os.path.join(out, 'd%03d' % (i // 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'f%05d.txt' % i), 'wb') as f:
        f.write(b'\n'.join(lines[i * per:(i + 1) * per]) + b'\n')
PY
fi
if [[ ! -d $many ]]; then
    python3 - "$many" <<'PY'
import os, sys
out = sys.argv[1]
for d in range(1000):
    p = os.path.join(out, 'd%04d' % d)
    os.makedirs(p, exist_ok=True)
    for i in range(100):
        open(os.path.join(p, 'f%03d.txt' % i), 'wb').close()
PY
fi
cat "$split"/*/* > /dev/null

runs=${BENCH_RUNS:-3}
# unix2dos and the form alternate, each into fresh folders; the best of each is kept.
for run in $(seq "$runs"); do
    rm -rf "$data/u2d" && mkdir -p "$data/u2d"
    (cd "$split" && for d in d*; do mkdir -p "$data/u2d/$d"; done)
    args=()
    while IFS= read -r f; do args+=("$f" "$data/u2d/$f"); done < <(cd "$split" && find . -type f | sort)
    start=$(date +%s.%N)
    (cd "$split" && unix2dos -q -n "${args[@]}")
    end=$(date +%s.%N)
    echo "unix2dos_s $(echo "$end - $start" | bc)"
    rm -rf "$data/t1" "$data/t2"
    "$bin" "$split" "$data/t1" "$data/t2" 2>/dev/null
done
# The outputs agree with unix2dos's but for the converter's trim of white space at both ends.
python3 - "$data/u2d" "$data/t1" <<'PY'
import os, sys
a, b = sys.argv[1], sys.argv[2]
bad = 0
for root, _, files in os.walk(a):
    for f in files:
        x = open(os.path.join(root, f), 'rb').read().strip()
        y = open(os.path.join(b, os.path.relpath(root, a), f), 'rb').read()
        bad += x != y
print('outputs_differing', bad)
PY

for run in $(seq "$runs"); do
    start=$(date +%s.%N)
    find "$many" -type f | wc -l > /dev/null
    end=$(date +%s.%N)
    echo "find_100k_s $(echo "$end - $start" | bc)"
    "$bin" --count "$many" 2>/dev/null | sed 's/^/walker_100k_/'
done

rm -rf "$data/t3"
"$bin" "$split" "$data/t3" "$data/t4" 300 2>/dev/null | grep -E 'stop|files'
