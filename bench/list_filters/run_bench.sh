#!/usr/bin/env bash
# Times lemma joining, stop-list removal and the search for five words over a list of a million
# entries (list_filters_bench), against its peers on the same data: a mawk script doing the same
# join and stop pass, and grep -c -w -F with the five words over the words. Each is run RUNS
# times (default 5); best and median are printed, of the wall time and of the processor time
# (user + system; on a loaded machine the steadier figure). CORE=n pins every run to one core.
#   bench/list_filters/run_bench.sh [build-dir]   (a Release build: -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
bin="$build/bin/list_filters_bench"
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-5}
dict=/usr/share/dict/american-english
[[ -r $dict ]] || dict=/usr/share/dict/words
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")

"${pin[@]}" "$bin" --dict "$dict" --out "$data" >/dev/null

summary() { # name, then "wall cpu" a line on stdin
    local lines wall cpu
    lines=$(cat)
    wall=$(awk '{ print $1 }' <<<"$lines" | sort -n | awk '{ t[NR] = $1 } END { printf "best %.3f s  median %.3f s", t[1], t[int((NR + 1) / 2)] }')
    cpu=$(awk '{ print $2 }' <<<"$lines" | sort -n | awk '{ t[NR] = $1 } END { printf "best %.3f s  median %.3f s", t[1], t[int((NR + 1) / 2)] }')
    printf '%-18s %s   cpu %s\n' "$1" "$wall" "$cpu"
}
timed() { # command...; prints its wall time (to the nanosecond) and processor time (to 10 ms)
    local t s e
    t=$(mktemp)
    s=$(date +%s.%N)
    /usr/bin/time -o "$t" -f '%U %S' "$@" >/dev/null
    e=$(date +%s.%N)
    awk -v w="$(echo "$e - $s" | bc -l)" '{ printf "%s %.3f\n", w, $1 + $2 }' "$t"
    rm -f "$t"
}

: >"$data/ours.txt"
for _ in $(seq "$runs"); do
    "${pin[@]}" /usr/bin/time -f 'peak %M KiB' "$bin" --dict "$dict" 2>>"$data/ours.txt" >>"$data/ours.txt"
done
for step in CheckLemmas CheckStops ItemsWhichMatch; do
    grep "^$step " "$data/ours.txt" | awk '{ print $2, $5 }' | summary "$step"
done
for step in CheckLemmas CheckStops ItemsWhichMatch; do
    grep -m1 "^$step " "$data/ours.txt" | sed 's/.* s  cpu *[0-9.]* s  /  counts: /'
done
grep -m1 '^peak' "$data/ours.txt" | sed 's/^/  ours: /'

for _ in $(seq "$runs"); do timed "${pin[@]}" mawk -f "$here/peer_join.awk" "$data/lemmas.txt" "$data/list.tsv"; done | summary "mawk join"
for _ in $(seq "$runs"); do timed "${pin[@]}" mawk -f "$here/peer_stop.awk" "$data/stops.txt" "$data/list.tsv"; done | summary "mawk stop pass"
for _ in $(seq "$runs"); do timed "${pin[@]}" grep -c -w -F -f "$data/search.txt" "$data/words.txt"; done | summary "grep -c -w -F"
echo "  mawk join counts: $(mawk -f "$here/peer_join.awk" "$data/lemmas.txt" "$data/list.tsv")"
echo "  mawk stop counts: $(mawk -f "$here/peer_stop.awk" "$data/stops.txt" "$data/list.tsv")"
echo "  grep count: $(grep -c -w -F -f "$data/search.txt" "$data/words.txt")"
