#!/usr/bin/env bash
# Times wordlist_make against its peers in the same interleaved rounds, one core, hot cache:
# the text pipeline's word-counting scan (the cost before any counting), mawk and a tr | sort |
# uniq pipeline over the same files, and for the batch a mawk process writing one count file per
# text and zipping them. Prints each run's best and median and the ratios of medians, then
# checks the KJV list word for word against mawk.
#   bench/wordlist_make/run_bench.sh [build-dir] [--rounds N] [--data DIR]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
# Data (made when missing): kjv_lf.txt of bench/recaster_convert/make_data.sh (the KJV x25),
# the same in UTF-16 LE and as 1,000 texts, ×5 of it for the memory check, and
# /usr/share/dict/american-english as one text, sorted, reversed and shuffled.
set -euo pipefail
build=${1:-build-release}
shift || true
rounds=5
data=$build/bench_data/wordlist
while [[ $# -gt 0 ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
bin=$(cd "$build/bin" && pwd)
core=${CORE:-$(($(nproc) - 1))}
pin=(taskset -c "$core")
export LC_ALL=C

mkdir -p "$data"
data=$(cd "$data" && pwd)
cd "$data"
# The KJV x25 as bench/recaster_convert/make_data.sh makes it.
[[ -f kjv1.txt ]] || bible 'gen1:1-rev22:21' > kjv1.txt
[[ -f kjv_lf.txt ]] || for _ in $(seq 25); do cat kjv1.txt; done > kjv_lf.txt
[[ -f kjv_utf16.txt ]] || { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE kjv_lf.txt; } > kjv_utf16.txt
if [[ ! -d split ]]; then
    mkdir split
    (cd split && split -n l/1000 -a 4 ../kjv_lf.txt part_ && for f in part_*; do mv "$f" "$f.txt"; done)
fi
[[ -f kjv_x5.txt ]] || for _ in 1 2 3 4 5; do cat kjv1.txt; done > kjv_x5.txt
dict=/usr/share/dict/american-english
[[ -f dict_sorted.txt ]] || sort "$dict" > dict_sorted.txt
[[ -f dict_reversed.txt ]] || sort -r "$dict" > dict_reversed.txt
[[ -f dict_shuffled.txt ]] || shuf --random-source=<(yes 20240611) "$dict" > dict_shuffled.txt

# One timed run: its wall-clock seconds on the last line of $1, its processor seconds (user and
# system, children included) on the last line of $1.cpu. On a loaded machine the processor time
# is the steadier figure.
timed() {
    local out=$1
    shift
    local t0 t1
    t0=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o "$out.time" "${pin[@]}" "$@" > "$out.stdout" 2> "$out.stderr" ||
        { echo "FAILED: $*" >&2; cat "$out.stderr" >&2; exit 1; }
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l >> "$out"
    awk '{print $1 + $2}' "$out.time" >> "$out.cpu"
}

awk_words='{w=toupper($0); if (w ~ /[0-9]/) w="#"; if (w != "") c[w]++} END{for (w in c) print w "\t" c[w]}'
batch_peer() {
    rm -rf peer_out && mkdir peer_out
    mawk -v RS='[^A-Za-z]+' -v dir=peer_out '
        FNR == 1 && NR > 1 { out = dir "/" prev ".cnt"; for (w in c) print w, c[w] > out; close(out); delete c }
        { c[tolower($0)]++; prev = FILENAME; sub(/.*\//, "", prev) }
        END { out = dir "/" prev ".cnt"; for (w in c) print w, c[w] > out; close(out) }' split/*.txt
    rm -f peer.zip
    zip -q -j peer.zip peer_out/*.cnt
}
export -f batch_peer

runs=(list utf16 x5 x25 scan mawk tr dict_sorted dict_reversed dict_shuffled batch1 batchpeer)
work=$(mktemp -d)
for ((r = 1; r <= rounds; r++)); do
    timed "$work/list" "$bin/wordlist_make" kjv_lf.txt
    timed "$work/utf16" "$bin/wordlist_make" kjv_utf16.txt
    timed "$work/x5" "$bin/wordlist_make" kjv_x5.txt
    cp "$work/list.stdout" "$work/x25.stdout"
    timed "$work/scan" "$bin/text_pipeline_bench" --one "$data/kjv_lf.txt" --zip 0 --scan 1
    timed "$work/mawk" mawk -v RS='[^A-Za-z]+' '{c[tolower($0)]++} END{for (w in c) print w, c[w]}' kjv_lf.txt
    timed "$work/tr" bash -c "tr -cs 'A-Za-z' '\n' < kjv_lf.txt | tr A-Z a-z | sort | uniq -c"
    for d in sorted reversed shuffled; do
        timed "$work/dict_$d" "$bin/wordlist_make" "dict_$d.txt"
    done
    mkdir -p "$work/root$r"
    timed "$work/batch1" "$bin/wordlist_make" --batch 1 --root "$work/root$r" split
    rm -rf "$work/root$r"
    timed "$work/batchpeer" bash -c batch_peer
done

median() { sort -g "$1" | awk '{a[NR]=$1} END{print a[int(NR/2)+1]}'; }
best() { sort -g "$1" | head -1; }
printf '%-14s %8s %8s %8s %8s  %s\n' run best median cpu-best cpu-med last
for r in "${runs[@]}"; do
    [[ -f $work/$r ]] || continue
    printf '%-14s %8.3f %8.3f %8.3f %8.3f  %s\n' "$r" "$(best "$work/$r")" "$(median "$work/$r")" \
        "$(best "$work/$r.cpu")" "$(median "$work/$r.cpu")" \
        "$(head -1 "$work/$r.stdout" 2>/dev/null | cut -c1-90)"
done
# Ratios of medians: wall-clock, then processor time.
ratio() { echo "scale=2; $(median "$work/$1$3") / $(median "$work/$2$3")" | bc -l; }
ratios() {
    echo "list/mawk $(ratio list mawk "$1")  list/scan $(ratio list scan "$1")  utf16/list $(ratio utf16 list "$1")"
    echo "sorted/shuffled $(ratio dict_sorted dict_shuffled "$1")  reversed/shuffled $(ratio dict_reversed dict_shuffled "$1")"
    echo "batch1/batchpeer $(ratio batch1 batchpeer "$1")"
}
echo "wall-clock:"
ratios ""
echo "processor time:"
ratios .cpu
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
peak() { sed -n 's/.*peak_kib=\([0-9]*\).*/\1/p' "$work/$1.stdout"; }
echo "peak KiB x5 $(peak x5)  x25 $(peak x25)"

# Word for word against mawk with the same word rules.
"$bin/wordlist_make" --plain --out "$work/ours.tsv" kjv_lf.txt > /dev/null
tail -n +2 "$work/ours.tsv" | cut -f1,2 | sort > "$work/ours.sorted"
mawk -v RS='[^A-Za-z0-9]+' "$awk_words" kjv_lf.txt | sort > "$work/mawk.sorted"
if cmp -s "$work/ours.sorted" "$work/mawk.sorted"; then
    echo "KJV list equals mawk's: $(wc -l < "$work/ours.sorted") words"
else
    echo "KJV list differs from mawk's:"
    diff "$work/ours.sorted" "$work/mawk.sorted" | head -20
    rm -rf "$work"
    exit 1
fi
rm -rf "$work"
