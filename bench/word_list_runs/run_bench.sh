#!/usr/bin/env bash
# Times word_list_runs_bench against its peers in the same interleaved rounds, one core:
#   compounds of Debian's american-english as one word list (minimum part 3, no prefix or
#   suffix file) against plain Python with a set (finding and writing, each timed in its
#   process); the compounds must be the same lines;
#   the joins of the 2- to 5-word clusters of the KJV x1 with frequency 5 or more (made by
#   peers.py, sorted; the longer cluster as head) against Python's containment step (every
#   shorter run of a cluster's words that is itself a cluster);
#   comparing one text of the key-words bench's split corpus with its KJV x25 list, both read
#   from ".lst" files (in the process), against that bench's mawk reference on the same pair
#   (a whole mawk run).
# Prints each run's best and median and the ratios of medians with their targets.
#   bench/word_list_runs/run_bench.sh [build-dir] [--rounds N] [--data DIR] [--keywords-data DIR]
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release; targets word_list_runs_bench, and
#   wordlist_make and keywords while the key-words data is missing)
# Packages: wamerican (/usr/share/dict/american-english), bible-kjv (the bible command), mawk,
# python3. The key-words data (its ".lst" files and mawk counts) is made by
# bench/keywords/run_bench.sh when missing.
set -euo pipefail
build=${1:-build-release}
shift || true
rounds=5
data=$build/bench_data/word_list_runs
kwdata=$build/bench_data/keywords
while [[ $# -gt 0 ]]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --keywords-data) kwdata=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$build/bin" && pwd)
core=${CORE:-$(($(nproc) - 1))}
pin=(taskset -c "$core")
export LC_ALL=C
words=/usr/share/dict/american-english
[[ -f $words ]] || { echo "missing $words: apt-get install wamerican" >&2; exit 1; }

if [[ ! -f $kwdata/reference.lst || ! -f $kwdata/studies.zip || ! -d $kwdata/counts ]]; then
    "$here/../keywords/run_bench.sh" "$build" --rounds 1 --data "$kwdata" > /dev/null
fi
kwdata=$(cd "$kwdata" && pwd)
mkdir -p "$data"
data=$(cd "$data" && pwd)
cd "$data"
[[ -f kjv1.txt ]] || bible 'gen1:1-rev22:21' > kjv1.txt
[[ -f clusters.txt ]] || python3 "$here/peers.py" clusters kjv1.txt clusters.txt > /dev/null
# The comparison's pair: the first study list and its mawk counts beside the reference's.
study=$(unzip -Z1 "$kwdata/studies.zip" | awk 'NR == 1')
if [[ ! -f pair/$study || ! -f pair/reference.lst ]]; then
    rm -rf pair && mkdir -p pair/counts
    unzip -q -o "$kwdata/studies.zip" "$study" -d pair
    cp "$kwdata/reference.cnt" "$kwdata/reference.lst" pair/
    cp "$kwdata/counts/${study%.lst}.cnt" pair/counts/
fi
# The key-words bench's mawk reference itself, taken from its script.
eval "$(sed -n '/^awk_peer() {/,/^}/p' "$here/../keywords/run_bench.sh")"
declare -F awk_peer > /dev/null || { echo "no awk_peer in bench/keywords/run_bench.sh" >&2; exit 1; }

work=$(mktemp -d)
# The value of key=... in the output's first line, in seconds (ms= is in milliseconds).
field() { awk -v k="$2" '{for (i = 1; i <= NF; i++) if (index($i, k "=") == 1) {v = substr($i, length(k) + 2); print (k == "ms" ? v / 1e3 : v)}}' "$1" | head -1; }
for ((r = 1; r <= rounds; r++)); do
    # Each side writes a new file (replacing one would add our safe save's sync to the disk).
    rm -f ours_compounds.txt py_compounds.txt
    "${pin[@]}" "$bin/word_list_runs_bench" compounds "$words" ours_compounds.txt > "$work/out"
    field "$work/out" ms >> "$work/compounds_ours"
    "${pin[@]}" python3 "$here/peers.py" compounds "$words" py_compounds.txt > "$work/out"
    field "$work/out" s >> "$work/compounds_python"
    "${pin[@]}" "$bin/word_list_runs_bench" joins clusters.txt > "$work/joins.out"
    field "$work/joins.out" ms >> "$work/joins_ours"
    "${pin[@]}" python3 "$here/peers.py" containment clusters.txt > "$work/containment.out"
    field "$work/containment.out" s >> "$work/containment_python"
    t0=$(date +%s.%N)
    "${pin[@]}" "$bin/word_list_runs_bench" compare "pair/$study" pair/reference.lst > "$work/compare.out"
    echo "$(date +%s.%N) - $t0" | bc -l >> "$work/compare_ours_process"
    field "$work/compare.out" ms >> "$work/compare_ours"
    t0=$(date +%s.%N)
    (cd pair && "${pin[@]}" bash -c "$(declare -f awk_peer); awk_peer")
    echo "$(date +%s.%N) - $t0" | bc -l >> "$work/compare_awk"
done

stats() { sort -g "$1" | awk '{a[NR] = $1} END {printf "%.4f %.4f", a[1], a[int(NR / 2) + 1]}'; }
printf '%-22s %10s %10s\n' run best median
for run in compounds_ours compounds_python joins_ours containment_python compare_ours \
    compare_ours_process compare_awk; do
    read -r best med <<< "$(stats "$work/$run")"
    printf '%-22s %10s %10s\n' "$run" "$best" "$med"
    eval "med_$run=$med"
done
ratio() { echo "scale=3; $1 / $2" | bc -l; }
echo "compounds / Python:            $(ratio "$med_compounds_ours" "$med_compounds_python") (target 0.5)"
echo "joins / containment step:      $(ratio "$med_joins_ours" "$med_containment_python") (target 3)"
echo "comparison / awk:              $(ratio "$med_compare_ours" "$med_compare_awk") (target 5; whole process $(ratio "$med_compare_ours_process" "$med_compare_awk"))"
echo "joins:       $(cat "$work/joins.out")"
echo "containment: $(cat "$work/containment.out")"
echo "comparison:  $(cat "$work/compare.out") awk key words: $(cat pair/awk_out/*.txt | wc -l)"
# Our compounds (UTF-16, after the header's second line of stars) against Python's.
iconv -f UTF-16 -t UTF-8 ours_compounds.txt | tr -d '\r' | awk 'stars >= 2 {print} /^[*]+$/ {stars++}' |
    sort > "$work/ours_sorted"
sort py_compounds.txt > "$work/py_sorted"
same=no
cmp -s "$work/ours_sorted" "$work/py_sorted" && same=yes
echo "compounds: ours $(wc -l < "$work/ours_sorted"), Python $(wc -l < "$work/py_sorted"), the same: $same"
rm -rf "$work"
[[ $same == yes ]]
