#!/usr/bin/env bash
# Times the collocates of a concordance on one core, 5 rounds each, peer and ours in turn:
# counting (ComputeCollocates against mawk counting the same (word, position) pairs of each
# hit's words at positions 45 to 55) and their association (RelateCollocatesToReferenceList
# with its details file against mawk computing the same eleven measures from the same f, f1,
# f2 and N), on the "lord" concordance of the King James Bible 25 times (bench/concordance)
# and on a generated one of 1,000,000 lines. Then the word tree's regression check.
#   [CORE=n] bench/collocates/run_bench.sh [build-dir] [data-dir]   (a Release build)
set -euo pipefail
build=${1:-build-release}
data=${2:-$build/bench_data/recaster}
text=$data/kjv_lf.txt
[ -f "$text" ] || bench/recaster_convert/make_data.sh "$data"
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LC_ALL=C
core=${CORE:-0}
bin=$build/bin

time_of() { # seconds of one run of the command
    local s e
    s=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
}
stats() { # best and median of the numbers on stdin
    sort -g | awk '{ a[NR] = $1 } END { printf "%.3f %.3f\n", a[1], a[int((NR + 1) / 2)] }'
}
ms_of() { # our own timing (ms=...) of one run, in seconds
    taskset -c "$core" "$@" | sed -n 's/.* ms=\([0-9.]*\).*/\1/p' | awk '{ print $1 / 1000 }'
}

one_concordance() { # name, .cnc file, reference text
    local name=$1 cnc=$2 reftext=$3
    "$bin/collocates_bench" makeref "$reftext" "$out/$name.lst" > /dev/null
    "$bin/collocates_bench" count "$cnc" "$out/$name.words" | tee "$out/$name.count"
    "$bin/collocates_bench" relate "$cnc" "$out/$name.lst" "$out/$name.rows" \
        "$out/$name.cnc" | tee "$out/$name.relate"
    local span
    span=$(sed -n 's/.* span=\([0-9]*\).*/\1/p' "$out/$name.relate")
    local ours=() peer=() ours_r=() peer_r=()
    for _ in 1 2 3 4 5; do
        peer+=("$(time_of taskset -c "$core" mawk -F'\t' \
            '{ for (i = 1; i <= NF; i++) if ($i != "") c[$i, i - 6]++ }
             END { for (k in c) n++; print n }' "$out/$name.words")")
        ours+=("$(ms_of "$bin/collocates_bench" count "$cnc" "$out/$name.w2")")
        peer_r+=("$(time_of taskset -c "$core" sh -c \
            "mawk -v S=$span -f '$here/measures.awk' '$out/$name.rows' > '$out/$name.peer'")")
        ours_r+=("$(ms_of "$bin/collocates_bench" relate "$cnc" "$out/$name.lst" \
            "$out/$name.r2" "$out/$name.cnc")")
    done
    read -r pb pm < <(printf '%s\n' "${peer[@]}" | stats)
    read -r ob om < <(printf '%s\n' "${ours[@]}" | stats)
    echo "$name counting:    mawk best ${pb}s median ${pm}s; ours best ${ob}s median ${om}s;" \
        "ratio $(echo "$om / $pm" | bc -l | cut -c1-5) (at most 1)"
    read -r pb pm < <(printf '%s\n' "${peer_r[@]}" | stats)
    read -r ob om < <(printf '%s\n' "${ours_r[@]}" | stats)
    echo "$name association: mawk best ${pb}s median ${pm}s; ours best ${ob}s median ${om}s;" \
        "ratio $(echo "$om / $pm" | bc -l | cut -c1-5) (at most 1.5)"
}

taskset -c "$core" "$bin/concordance_bench" --chars 200 --save "$out/lord.cnc" lord "$text" \
    > /dev/null
one_concordance lord "$out/lord.cnc" "$text"

"$bin/collocates_bench" gentext 1000000 "$out/gen.txt"
taskset -c "$core" "$bin/concordance_bench" --chars 200 --save "$out/gen.cnc" node \
    "$out/gen.txt" > /dev/null
one_concordance generated "$out/gen.cnc" "$out/gen.txt"

taskset -c "$core" "$bin/collocates_bench" tree
