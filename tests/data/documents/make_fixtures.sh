#!/bin/sh
# Rebuilds the document fixtures from sample.html and sheets.fods with an office suite run
# headless (libreoffice-writer-nogui, libreoffice-calc-nogui). The outputs are committed, so
# the tests need no office suite.
set -eu
cd "$(dirname "$0")"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
office() { soffice -env:UserInstallation=file://"$profile" --headless "$@" >/dev/null; }
office --convert-to 'doc:MS Word 97' sample.html
office --convert-to 'docx:MS Word 2007 XML' sample.html
office --convert-to 'rtf:Rich Text Format' sample.html
office --convert-to 'pdf:writer_web_pdf_Export' sample.html
office --convert-to 'xls:MS Excel 97' sheets.fods
office --convert-to 'xlsx:Calc MS Excel 2007 XML' sheets.fods
