#!/usr/bin/env bash
# Times the holder's whole-list exports of a word list (ROWS rows: rank, word, frequency, %,
# texts, %) beside their peers, interleaved in the same rounds, and gives the best and the
# median of each over the rounds with its peak memory:
#   workbook  exports_bench xlsx      peer: exports_peer_xlsx (libxlsxwriter alone)
#   text      exports_bench txt       peer: mawk printing the rows with CR LF | iconv -t UTF-16LE
#   XML       exports_bench xml       peer: mawk printing the same XML elements
#   rich text exports_bench rtf       against our own text export
#   bench/exports/run_bench.sh [build-dir] [ROWS] [ROUNDS] [ROWS_TO_TIME]
# ROWS_TO_TIME names the exports to time, blank-separated (xlsx txt xml rtf; all by default):
# "txt" times only the text export and its peer.
#   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
build=${1:-build-release}
rows=${2:-1000000}
rounds=${3:-5}
only=" ${4:-xlsx txt xml rtf} "
bench="$build/bin/exports_bench"
peer="$build/bin/exports_peer_xlsx"
for tool in "$bench" "$peer"; do
    [[ -x $tool ]] || { echo "missing $tool (build the exports_bench and exports_peer_xlsx targets)" >&2; exit 1; }
done
for tool in mawk iconv; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" data "$work/rows.tsv" "$rows"

mawk_text() {
    mawk -F'\t' 'BEGIN { OFS = "\t"; ORS = "\r\n"; print "N", "Word", "Freq.", "%", "Texts", "%", "" }
                 { print $1, $2, $3, $4, $5, $6, "" }' "$work/rows.tsv" |
        iconv -f UTF-8 -t UTF-16LE >"$work/peer.txt"
}
mawk_xml() {
    mawk -F'\t' 'BEGIN { ORS = "\r\n"; print "<Lantrovex_Tools>"; print "<word_list>"
                         split("Col_1_N Col_2_Word Col_3_Freq Col_4_Percent Col_5_Texts Col_6_Percent", n, " ") }
                 { print "\t<Row_" NR ">"
                   for (i = 1; i <= 6; i++) print "\t\t<" n[i] ">\"" $i "\"</" n[i] ">"
                   print "\t</Row_" NR ">" }
                 END { print "</word_list>"; printf "</Lantrovex_Tools>" }' "$work/rows.tsv" >"$work/peer.xml"
}

# One measurement: wall seconds and peak resident memory (MiB) of a command, by /usr/bin/time.
# For our exports the seconds are those of the export alone, as exports_bench reports them
# (building the list in memory first is not the export's work); the memory is the process's.
measure() {
    local name=$1
    shift
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >"$work/out"
    read -r secs kib user sys <"$work/time"
    cpu=$(mawk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    if [[ $name == ours_* ]]; then
        secs=$(mawk '{ for (i = 1; i < NF; i++) if ($(i + 1) == "s,") print $i }' "$work/out")
        cpu=$(mawk '{ for (i = 1; i < NF; i++) if ($i == "processor") print $(i + 1) }' "$work/out")
    fi
    echo "$name $secs $((kib / 1024)) ${cpu:-0}" >>"$work/results"
}

for ((round = 1; round <= rounds; round++)); do
    if [[ $only == *" xlsx "* ]]; then
        measure peer_xlsx "$peer" "$work/peer.xlsx" "$rows"
        measure ours_xlsx "$bench" xlsx "$work/ours.xlsx" "$rows"
    fi
    if [[ $only == *" txt "* || $only == *" rtf "* ]]; then
        measure peer_txt bash -c "$(declare -f mawk_text); work='$work'; mawk_text"
        measure ours_txt "$bench" txt "$work/ours.txt" "$rows"
    fi
    if [[ $only == *" xml "* ]]; then
        measure peer_xml bash -c "$(declare -f mawk_xml); work='$work'; mawk_xml"
        measure ours_xml "$bench" xml "$work/ours.xml" "$rows"
    fi
    if [[ $only == *" rtf "* ]]; then
        measure ours_rtf "$bench" rtf "$work/ours.rtf" "$rows"
    fi
done

# The processor time (user and system; for our exports that of the export alone) moves less
# than the wall time on a loaded machine; its median is given beside the wall times.
sort -k1,1 -k4,4n "$work/results" | mawk '{ c[$1, ++n[$1]] = $4 }
    END { for (k in n) print k, c[k, int((n[k] + 1) / 2)] }' >"$work/cpu"
echo "rows $rows, rounds $rounds"
sort -k1,1 -k2,2n "$work/results" | mawk '
    FNR == NR { cpu[$1] = $2; next }
    { t[$1, ++n[$1]] = $2; m[$1] = ($3 > m[$1] ? $3 : m[$1]) }
    END { for (k in n) { mid = int((n[k] + 1) / 2)
                         printf "%-10s best %7.2f s  median %7.2f s  processor %7.2f s  peak %5d MiB\n",
                                k, t[k, 1], t[k, mid], cpu[k], m[k] } }' "$work/cpu" - |
    sort
