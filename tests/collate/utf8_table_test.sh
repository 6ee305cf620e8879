#!/bin/sh
# SPDX-License-Identifier: MIT
# The committed tables of transliterations and of TeX's accents are what their
# generators make from Unicode's character database.  Usage: utf8_table_test.sh SOURCE_DIR
set -eu
database=/usr/share/unicode/UnicodeData.txt
if [ ! -r "$database" ] || ! command -v python3 >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && { echo "missing: $database or python3"; exit 1; }
    echo "skipped: no $database"
    exit 77
fi
made=$(mktemp)
trap 'rm -f "$made"' EXIT
python3 "$1/collate/make_utf8_transliterations.py" "$database" >"$made"
diff -u "$1/collate/utf8_transliterations.cpp" "$made"
python3 "$1/collate/make_tex_accents.py" "$database" >"$made"
diff -u "$1/collate/tex_accents.cpp" "$made"
