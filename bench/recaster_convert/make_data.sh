#!/usr/bin/env bash
# Generates the benchmark data (kept out of git) into DIR:
#   kjv_lf.txt, kjv_crlf.txt  the King James Bible (Debian's bible-kjv) 25 times, LF and CR LF
#   kjv.xml                   the same, each line as <s n="i">line</s>
#   french_1252.txt           French words (Debian's wfrench) drawn by a fixed-seed Zipf law,
#                             in Windows-1252
#   rules.txt, rules.pl, rules.sed  the KJV's words ranked 51 to 150, each "word" -> "WORD_X"
#   bench/recaster_convert/make_data.sh [DIR]
set -euo pipefail
dir=${1:-build-release/bench_data/recaster}
mkdir -p "$dir"
cd "$dir"
export LC_ALL=C

bible 'gen1:1-rev22:21' > kjv1.txt
for _ in $(seq 25); do cat kjv1.txt; done > kjv_lf.txt
sed 's/$/\r/' kjv_lf.txt > kjv_crlf.txt
awk '{ printf "<s n=\"%d\">%s</s>\n", NR, $0 }' kjv_lf.txt > kjv.xml

python3 - <<'PY'
import random
words = []
for w in open('/usr/share/dict/french', encoding='utf-8').read().split('\n'):
    try:
        if w:
            w.encode('cp1252')
            words.append(w)
    except UnicodeEncodeError:
        pass
rng = random.Random(20240611)
rng.shuffle(words)
cum, total = [], 0.0
for rank in range(1, len(words) + 1):
    total += 1.0 / rank
    cum.append(total)
target, size = 105 * 1000 * 1000, 0
with open('french_1252.txt', 'wb') as out:
    while size < target:
        batch = rng.choices(words, cum_weights=cum, k=200000)
        lines = []
        for i in range(0, len(batch), 12):
            lines.append(' '.join(batch[i:i + 12]))
        data = ('\n'.join(lines) + '\n').encode('cp1252')
        out.write(data)
        size += len(data)
PY

grep -oE '[A-Za-z0-9]+' kjv1.txt | sort | uniq -c | sort -k1,1nr -k2,2 | sed -n '51,150p' |
    awk '{ print $2 }' > rules_words.txt
awk '{ printf "/ \"%s\" -> \"%s_X\"\n", $1, toupper($1) }' rules_words.txt > rules.txt
awk '{ printf "s/\\b%s\\b/%s_X/g;\n", $1, toupper($1) }' rules_words.txt > rules.pl
cp rules.pl rules.sed
printf '"<*>" -> ""\n' > all_tags.txt
ls -l
