#!/usr/bin/env bash
# Times the converter's whole-text transforms on the King James Bible 25 times (CR LF, about
# 107 MB, 214 MB as UTF-16) on one core, beside tr and perl doing comparable work.
#   bench/recaster_transforms/run_bench.sh [BUILD-DIR] [DATA-DIR]
# BUILD-DIR holds a Release build with the recaster_transforms target built.
set -euo pipefail
build=$(cd "${1:-build-rel}" && pwd)
data=${2:-$build/bench_data/recaster_transforms}
core=${BENCH_CORE:-2}
mkdir -p "$data"
cd "$data"
export LC_ALL=C
if [[ ! -f kjv_crlf.txt ]]; then
    bible 'gen1:1-rev22:21' > kjv1.txt
    for _ in $(seq 25); do cat kjv1.txt; done | sed 's/$/\r/' > kjv_crlf.txt
fi
# The perl peer's rules: the words ranked 51 to 150, each whole word "w" -> "W_X".
grep -oE '[A-Za-z0-9]+' kjv1.txt | tr 'A-Z' 'a-z' | sort | uniq -c | sort -k1,1nr -k2,2 |
    sed -n '51,150p' | awk '{ print $2 }' > words100.txt
awk '{ printf "s/\\b%s\\b/%s_X/g;\n", $1, toupper($1) }' words100.txt > rules.pl
iconv -f UTF-8 -t UTF-16LE kjv_crlf.txt > kjv_utf16.txt

echo "== recaster_transforms"
taskset -c "$core" "$build/bin/recaster_transforms" kjv_crlf.txt words100.txt
echo "== peers (the UTF-16 file for tr, the UTF-8 file for perl)"
t() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); echo "$s $e"; }
mb=$(stat -c %s kjv_utf16.txt)
read -r s e < <(t taskset -c "$core" sh -c "tr ',;:' '   ' < kjv_utf16.txt > /dev/null")
awk -v s="$s" -v e="$e" -v b="$mb" 'BEGIN { printf "tr (3 characters)                  %8.3f s %8.0f MB/s\n", e - s, b / 1e6 / (e - s) }'
read -r s e < <(t taskset -c "$core" sh -c "perl -p rules.pl kjv_crlf.txt > /dev/null")
awk -v s="$s" -v e="$e" 'BEGIN { printf "perl, 100 whole-word rules         %8.3f s\n", e - s }'
