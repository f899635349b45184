#!/usr/bin/env bash
# Generates the benchmark data (kept out of git) into DIR with an office suite run headless
# (libreoffice-writer-nogui, libreoffice-calc-nogui) and Debian's bible-kjv:
#   kjv.txt              the King James Bible, one verse a line
#   kjv.pdf              that text as a PDF
#   kjv_rows.xlsx/.xls   a 60,000-row workbook: reference, book, chapter, verse, text
# The bench writes its dates workbook (dates.xls) itself. Its peers are pdftotext
# (poppler-utils), xlsx2csv and xls2csv (catdoc).
#   bench/documents/make_data.sh [DIR]
set -euo pipefail
dir=${1:-/tmp/lx_documents_bench}
mkdir -p "$dir"
cd "$dir"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
office() { soffice -env:UserInstallation=file://"$profile" --headless "$@" >/dev/null; }

bible 'gen1:1-rev22:21' > kjv.txt
[ -s kjv.pdf ] || office --convert-to 'pdf:writer_pdf_Export' kjv.txt

python3 - <<'PY'
import csv, re
# The text comes as "Book N" chapter lines and "  v text" verse lines, continued on the next
# lines.
verses, book, chapter = [], '', ''
for line in open('kjv.txt', encoding='utf-8'):
    line = line.rstrip('\n')
    head = re.match(r'^(\S.*\S) (\d+)$', line)
    verse = re.match(r'^\s+(\d+) (.*)$', line)
    if head:
        book, chapter = head.group(1), head.group(2)
    elif verse:
        verses.append([book, chapter, verse.group(1), verse.group(2)])
    elif line.strip() and verses:
        verses[-1][3] += ' ' + line.strip()
assert len(verses) > 30000, len(verses)
with open('kjv_rows.csv', 'w', encoding='utf-8', newline='') as out:
    w = csv.writer(out)
    w.writerow(['reference', 'book', 'chapter', 'verse', 'text'])
    for i in range(59999):
        b, c, v, t = verses[i % len(verses)]
        w.writerow([f'{b} {c}:{v}', b, c, v, t])
PY
for fmt in 'xlsx:Calc MS Excel 2007 XML' 'xls:MS Excel 97'; do
    ext=${fmt%%:*}
    [ -s "kjv_rows.$ext" ] || office --infilter='CSV:44,34,76' --convert-to "$fmt" kjv_rows.csv
done
ls -l "$dir"
