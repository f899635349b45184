#!/usr/bin/env bash
# Times recaster's converter against its peers on one core with a hot cache, checks that each
# output equals the peer's (allowing for the byte-order mark, CR LF and the converter's trim),
# and prints MB/s, ratios and peak memory.
#   bench/recaster_convert/run_bench.sh [BUILD-DIR] [DATA-DIR]
# BUILD-DIR holds a Release build (cmake -DCMAKE_BUILD_TYPE=Release); DATA-DIR the data of
# make_data.sh (made when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-release}" && pwd)
data=${2:-$build/bench_data/recaster}
bin="$build/bin/recaster_convert"
core=${BENCH_CORE:-2}
runs=${BENCH_RUNS:-5}
[[ -f $data/multi_lf.txt ]] || "$here/make_data.sh" "$data"
data=$(cd "$data" && pwd)
out="$data/out"
mkdir -p "$out"
cd "$data"

settings() { # name source actions [extra lines]
    printf 'source = %s\ntarget = %s\nactions = %s\n%s\n' "$data/$2" "$out" "$3" "${4:-}" \
        > "$data/$1.ini"
}
settings utf8 kjv_lf.txt TC_into_Unicode
settings cp1252 french_1252.txt TC_into_Unicode "system_code_page = 1252"
settings cp1251 cyrillic_1251.txt TC_from_Codepage "code_page = 1251"
settings unix kjv_lf.txt TC_from_Unix
settings unix_multi multi_lf.txt TC_from_Unix
settings markup kjv.xml TC_clearing_Markup "tag_span = 1000"
settings alltags kjv.xml TC_multiple_changes "rules = $data/all_tags.txt"
settings rules kjv_lf.txt TC_multiple_changes "rules = $data/rules.txt"

# Same text after dropping a byte-order mark and the white space at both ends.
same() { # ours ours-encoding peer peer-encoding
    python3 - "$@" <<'PY'
import sys
def text(path, enc):
    t = open(path, 'rb').read().decode(enc)
    return t.lstrip('\ufeff').strip(''.join(chr(c) for c in range(33)))
a, b = text(sys.argv[1], sys.argv[2]), text(sys.argv[3], sys.argv[4])
print('  output equals the peer\'s' if a == b else '  OUTPUT DIFFERS from the peer\'s')
sys.exit(0 if a == b else 1)
PY
}

run() { # name mb ours-output peer-label peer-command...
    local name=$1 mb=$2 ours=$3
    shift 3
    echo "== $name ($mb MB)"
    local cmds=(-n "recaster" "taskset -c $core $bin $data/$name.ini")
    while (($#)); do cmds+=(-n "$1" "taskset -c $core $2"); shift 2; done
    hyperfine -N --warmup 1 --runs "$runs" --prepare "rm -f $out/$ours" \
        --export-json "$out/$name.json" "${cmds[@]}" > "$out/$name.log" 2>&1 ||
        { cat "$out/$name.log"; return 1; }
    python3 - "$out/$name.json" "$mb" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))['results']
mb = float(sys.argv[2])
ours = res[0]
# The machine may be shared: the best run shows the hot-cache speed, the median the typical one;
# user and system time (means) show where a slowdown lies.
for r in res:
    print(f"  {r['command'][:12]:12s} median {r['median']:7.3f} s  best {r['min']:7.3f} s  "
          f"{mb / r['min']:6.0f} MB/s  user {r['user']:6.3f} s  sys {r['system']:6.3f} s  "
          f"ratio median x{r['median'] / ours['median']:5.2f} best x{r['min'] / ours['min']:5.2f}")
PY
    /usr/bin/time -f "  peak memory %M KB" taskset -c "$core" "$bin" "$data/$name.ini" 2>&1 |
        grep -E 'peak memory'
}

mb() { python3 -c "import os; print(round(os.path.getsize('$1') / 1e6, 1))"; }

run utf8 "$(mb kjv_lf.txt)" kjv_lf.txt \
    iconv "sh -c 'iconv -f UTF-8 -t UTF-16LE kjv_lf.txt > out/peer_utf8.txt'"
same "$out/kjv_lf.txt" utf-16 "$out/peer_utf8.txt" utf-16-le

run cp1252 "$(mb french_1252.txt)" french_1252.txt \
    iconv "sh -c 'iconv -f CP1252 -t UTF-16LE french_1252.txt > out/peer_1252.txt'"
same "$out/french_1252.txt" utf-16 "$out/peer_1252.txt" utf-16-le

run cp1251 "$(mb cyrillic_1251.txt)" cyrillic_1251.txt \
    iconv "sh -c 'iconv -f CP1251 -t UTF-16LE cyrillic_1251.txt > out/peer_1251.txt'"
same "$out/cyrillic_1251.txt" utf-16 "$out/peer_1251.txt" utf-16-le

# Unix to Windows line ends: sed is the peer that does the same; dos2unix's package also gives
# unix2dos; tr and dos2unix go the other way, for scale.
for name in unix unix_multi; do
    [[ $name == unix ]] && text=kjv_lf.txt || text=multi_lf.txt
    peers=(sed "sh -c \"sed 's/\$/\\r/' $text > out/peer_sed_$name.txt\"")
    if command -v unix2dos > /dev/null; then
        peers+=(unix2dos "unix2dos -q -n $text out/peer_unix2dos_$name.txt")
        [[ $name == unix ]] && peers+=(dos2unix "dos2unix -q -n kjv_crlf.txt out/peer_dos2unix.txt")
    fi
    [[ $name == unix ]] && peers+=("tr -d" "sh -c \"tr -d '\\\\r' < kjv_crlf.txt > out/peer_tr.txt\"")
    run "$name" "$(mb $text)" "$text" "${peers[@]}"
    same "$out/$text" utf-8 "$out/peer_sed_$name.txt" utf-8
done

run markup "$(mb kjv.xml)" kjv.xml \
    perl "sh -c \"perl -pe 's/<[^>]*>//g' kjv.xml > out/peer_tags.txt\""
same "$out/kjv.xml" utf-8 "$out/peer_tags.txt" utf-8

run alltags "$(mb kjv.xml)" kjv.xml \
    perl "sh -c \"perl -pe 's/<[^>]*>//g' kjv.xml > out/peer_tags.txt\""
same "$out/kjv.xml" utf-8 "$out/peer_tags.txt" utf-8

saved_runs=$runs
runs=3
run rules "$(mb kjv_lf.txt)" kjv_lf.txt \
    perl "sh -c 'perl -p rules.pl kjv_lf.txt > out/peer_rules.txt'"
same "$out/kjv_lf.txt" utf-8 "$out/peer_rules.txt" utf-8
runs=$saved_runs
if [[ ${BENCH_SED:-0} == 1 ]]; then
    echo "== sed -f (once)"
    /usr/bin/time -f "  sed -f: %e s" taskset -c "$core" sed -f rules.sed kjv_lf.txt > out/peer_sed.txt
fi
