#!/usr/bin/env bash
# Generates the benchmark data (kept out of git) into DIR:
#   kjv_lf.txt, kjv_crlf.txt  the King James Bible (Debian's bible-kjv) 25 times, LF and CR LF
#   kjv.xml                   the same, each line as <s n="i">line</s>
#   french_1252.txt           French words (Debian's wfrench) drawn by a fixed-seed Zipf law,
#                             in Windows-1252
#   cyrillic_1251.txt         the KJV x25 with its Latin letters written in Cyrillic, in
#                             Windows-1251
#   multi_lf.txt              the KJV x25 with a fixed-seed quarter of its words replaced by
#                             Greek, Cyrillic and CJK words and a few emoji, in UTF-8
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

python3 - <<'PY'
import random
rng = random.Random(20240612)
greek = 'αβγδεζηθικλμνξοπρστυφχψω'
cyrillic = 'абвгдежзийклмнопрстуфхцчшщыэюя'
cjk = [chr(c) for c in range(0x4E00, 0x4E00 + 3000)]
def word(letters, shortest, longest):
    return ''.join(rng.choice(letters) for _ in range(rng.randint(shortest, longest)))
lines = []
for line in open('kjv1.txt', encoding='utf-8').read().split('\n'):
    words = line.split(' ')
    for i in range(len(words)):
        r = rng.random()
        if r < 0.10:
            words[i] = word(greek, 3, 9)
        elif r < 0.20:
            words[i] = word(cyrillic, 3, 9)
        elif r < 0.25:
            words[i] = word(cjk, 1, 4)
        elif r < 0.26:
            words[i] = chr(0x1F600 + rng.randrange(64))
    lines.append(' '.join(words))
with open('multi_lf.txt', 'w', encoding='utf-8', newline='') as out:
    for _ in range(25):
        out.write('\n'.join(lines))
latin = 'abcdefghijklmnopqrstuvwxyz'
table = str.maketrans(latin + latin.upper(), 'абцдефгхийклмнопярстуввхыз' + 'АБЦДЕФГХИЙКЛМНОПЯРСТУВВХЫЗ')
text = open('kjv1.txt', encoding='utf-8').read().translate(table).encode('cp1251')
with open('cyrillic_1251.txt', 'wb') as out:
    for _ in range(25):
        out.write(text)
PY

grep -oE '[A-Za-z0-9]+' kjv1.txt | sort | uniq -c | sort -k1,1nr -k2,2 | sed -n '51,150p' |
    awk '{ print $2 }' > rules_words.txt
awk '{ printf "/ \"%s\" -> \"%s_X\"\n", $1, toupper($1) }' rules_words.txt > rules.txt
awk '{ printf "s/\\b%s\\b/%s_X/g;\n", $1, toupper($1) }' rules_words.txt > rules.pl
cp rules.pl rules.sed
printf '"<*>" -> ""\n' > all_tags.txt
ls -l
