#!/usr/bin/env bash
# Times a batch key-words run of keywords against its peers in the same interleaved rounds, one
# core, hot cache: 1,000 word lists (wordlist_make's batch of the KJV x25 split in 1,000 texts,
# zipped) against the list of the whole KJV x25; second pass on, maximum p 1e-6, minimum
# frequency 3, 500 wanted, no plots; our run writes 1,000 ".sla", their zip and the workbook.
# Peers over mawk's count files of the same texts: a plain mawk reference (four-cell G2, both
# passes, kept when G2 >= 23.928, p <= 1e-6) and the same in Python with math.erfc keeping 500
# by signed BIC; one output file per list each. Prints best and median and the ratios of
# medians, then checks our key words of every list against the Python peer's ("#" aside).
#   bench/keywords/run_bench.sh [build-dir] [--rounds N] [--data DIR]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
shift || true
rounds=3
data=$build/bench_data/keywords
while [[ $# -gt 0 ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
bin=$(cd "$build/bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
core=${CORE:-$(($(nproc) - 1))}
pin=(taskset -c "$core")
export LC_ALL=C

mkdir -p "$data"
data=$(cd "$data" && pwd)
cd "$data"
[[ -f kjv1.txt ]] || bible 'gen1:1-rev22:21' > kjv1.txt
[[ -f kjv_lf.txt ]] || for _ in $(seq 25); do cat kjv1.txt; done > kjv_lf.txt
if [[ ! -d split ]]; then
    mkdir split
    (cd split && split -n l/1000 -a 4 ../kjv_lf.txt part_ && for f in part_*; do mv "$f" "$f.txt"; done)
fi
# The study lists (one zip of 1,000 ".lst") and the reference list, made by wordlist_make with
# plain words (no characters inside words, no numbers) so that the peers count the same words.
if [[ ! -f studies.zip ]]; then
    rm -rf lists && mkdir lists
    "$bin/wordlist_make" --plain --batch 1 --root lists split > /dev/null
    mv lists/*.zip studies.zip
fi
if [[ ! -f reference.lst ]]; then
    rm -rf ref && mkdir ref
    "$bin/wordlist_make" --plain --batch 1 --root ref kjv_lf.txt > /dev/null
    (cd ref && unzip -q -o ./*.zip && mv ./*.lst ../reference.lst)
fi
# The peers' counts: one "word count" file per text, and the reference's.
if [[ ! -d counts ]]; then
    mkdir counts
    mawk -v RS='[^A-Za-z]+' -v dir=counts '
        FNR == 1 && NR > 1 { out = dir "/" prev ".cnt"; for (w in c) print w, c[w] > out; close(out); delete c }
        $0 != "" { c[toupper($0)]++; prev = FILENAME; sub(/.*\//, "", prev); sub(/\.txt$/, "", prev) }
        END { out = dir "/" prev ".cnt"; for (w in c) print w, c[w] > out; close(out) }' split/*.txt
    mawk -v RS='[^A-Za-z]+' '$0 != "" {c[toupper($0)]++} END {for (w in c) print w, c[w]}' \
        kjv_lf.txt > reference.cnt
fi

awk_peer() {
    rm -rf awk_out && mkdir awk_out
    mawk -v out=awk_out '
        function g2(a, b, c, d,    n, e1, e2, e3, e4, s) {
            n = c + d; s = 0
            e1 = (a + b) * c / n; e2 = (a + b) * d / n
            e3 = (n - a - b) * c / n; e4 = (n - a - b) * d / n
            if (a > 0) s += a * log(a / e1)
            if (b > 0) s += b * log(b / e2)
            if (c - a > 0) s += (c - a) * log((c - a) / e3)
            if (d - b > 0) s += (d - b) * log((d - b) / e4)
            return 2 * s
        }
        function flush(    w, k, f) {
            f = out "/" name ".txt"
            for (w in s) if (s[w] >= 3) { k = g2(s[w], r[w] + 0, c, d); if (k >= 23.928) { print w, s[w], r[w] + 0, k > f; seen[w] = 1 } }
            for (w in r) if (!(w in seen) && r[w] >= 3) { k = g2(s[w] + 0, r[w], c, d); if (k >= 23.928) print w, s[w] + 0, r[w], -k > f }
            close(f); delete s; delete seen; c = 0
        }
        FILENAME == "reference.cnt" { r[$1] = $2; d += $2; next }
        FNR == 1 && c > 0 { flush() }
        { s[$1] = $2; c += $2; name = FILENAME; sub(/.*\//, "", name); sub(/\.cnt$/, "", name) }
        END { if (c > 0) flush() }' reference.cnt counts/*.cnt
}
export -f awk_peer

runs=(ours awk python)
work=$(mktemp -d)
for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/root" && mkdir "$work/root"
    t0=$(date +%s.%N)
    "${pin[@]}" "$bin/keywords" --ref reference.lst --root "$work/root" \
        --workbook "$work/root/key_words.xlsx" studies.zip > "$work/ours.stdout"
    echo "$(date +%s.%N) - $t0" | bc -l >> "$work/ours"
    t0=$(date +%s.%N)
    "${pin[@]}" bash -c awk_peer
    echo "$(date +%s.%N) - $t0" | bc -l >> "$work/awk"
    t0=$(date +%s.%N)
    "${pin[@]}" python3 "$here/peer.py" reference.cnt counts py_out > "$work/python.stdout"
    echo "$(date +%s.%N) - $t0" | bc -l >> "$work/python"
done

median() { sort -g "$1" | awk '{a[NR]=$1} END{print a[int(NR/2)+1]}'; }
best() { sort -g "$1" | head -1; }
printf '%-8s %8s %8s  %s\n' run best median last
for r in "${runs[@]}"; do
    printf '%-8s %8.3f %8.3f  %s\n' "$r" "$(best "$work/$r")" "$(median "$work/$r")" \
        "$(head -1 "$work/$r.stdout" 2>/dev/null | cut -c1-90)"
done
echo "ours/awk $(echo "scale=2; $(median "$work/ours") / $(median "$work/awk")" | bc -l)"

# Every list's key words, in order, against the Python peer's.
rm -rf ours_out
"$bin/keywords" --ref reference.lst --out ours_out studies.zip > /dev/null
bad=0
for f in py_out/*.txt; do
    n=$(basename "$f")
    if ! cmp -s <(cut -f1 "$f" | grep -v '^#') <(cut -f1 "ours_out/$n" 2>/dev/null | tr a-z A-Z | grep -v '^#'); then
        bad=$((bad + 1))
        [[ $bad -le 3 ]] && echo "differs: $n"
    fi
done
echo "lists compared: $(ls py_out | wc -l), differing: $bad"
rm -rf "$work"
[[ $bad -eq 0 ]]
