#!/bin/sh
# Makes the word-processor bench data in a folder outside the tree (default /tmp/lx_word_bench):
#   kjv.txt                    the King James Bible (Debian's bible-kjv), 4.3 MB
#   kjv.doc, kjv.docx, kjv.rtf the same text converted by the office suite, run headless
# Needs bible-kjv and libreoffice-writer-nogui; the bench itself needs only the files.
set -eu
out=${1:-/tmp/lx_word_bench}
mkdir -p "$out"
cd "$out"
[ -s kjv.txt ] || bible 'gen1:1-rev22:21' > kjv.txt
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
office() { soffice -env:UserInstallation=file://"$profile" --headless "$@" >/dev/null; }
[ -s kjv.doc ] || office --infilter='Text (encoded):UTF8,LF,,,' --convert-to 'doc:MS Word 97' kjv.txt
[ -s kjv.docx ] || office --infilter='Text (encoded):UTF8,LF,,,' --convert-to 'docx:MS Word 2007 XML' kjv.txt
[ -s kjv.rtf ] || office --infilter='Text (encoded):UTF8,LF,,,' --convert-to 'rtf:Rich Text Format' kjv.txt
ls -l "$out"
