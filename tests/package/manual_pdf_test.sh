#!/bin/sh
# SPDX-License-Identifier: MIT
# The user's manual kalmunex.pdf, as the build typeset it: its sections, the
# options with the README's examples, the style's commands, this version,
# and every message of the README's table.
# Usage: manual_pdf_test.sh PDF SOURCE_DIR VERSION
set -eu
pdf=$1
source_dir=$2
version=$3
. "$(dirname "$0")/../support/require_tools.sh"
require_tools pdflatex pdftotext python3
fail() {
    echo "FAILED: $*"
    exit 1
}
[ -f "$pdf" ] || fail "the build made no $pdf"
# The text with accents joined to their letters, on one line, each run of
# blanks one blank.
text=$(pdftotext "$pdf" - |
    python3 -c 'import sys, unicodedata; print(unicodedata.normalize("NFC", sys.stdin.read()))' |
    tr '\n' ' ' | tr -s ' ')
missing=
while IFS= read -r wanted; do
    printf '%s\n' "$text" | grep -qF -e "$wanted" || missing="$missing
  $wanted"
done <<WANTED
Version $version
What kalmunex does
Installing
The Debian package
TEXMFHOME
unzip kalmunex.tds.zip
Running kalmunex
kalmunex [-K|-k]... [-u|-U]... [-d|-D]... INPUT [OUTPUT]
-K, -k: repeated authors
{\Ikillname{}}{Faust}
-u, -U: umlauts typed as UTF-8
Mädler Maier Möller Müller Muller Mz
-d, -D: the order a German reader expects
{{Meierhofer}{Anna}}
{{de Gaulle}{Charles}}
{{von Goethe}{Johann}}
{{d'Alembert}{Jean}}
{{Duden}{}}{Zwiebelfisch}
-x, -X: why a line stands where it does
Meier < Meierhofer: field break before h
-c, -C: is a file in order?
The style kalmunex.sty
\kalmunexbook
\printkalmunexbooks
\kalmunexrecord
\Ikillname
None of the 2 entries was on a page that was shipped
The chain on Linux
LATEX=pdflatex kalm2e -K buch
The chain on Windows
kalm2e.cmd
latexmk
kpsewhich -format=texmfscripts kalmunex.latexmkrc
Messages
Licence
MIT License
LaTeX Project Public License
WANTED
# The messages, as the README's table has them (the table cells may part a
# message from its prefix).
sed -n '/^## Messages/,/^## /p' "$source_dir/README.md" | sed -n 's/^| `\([^`]*\)`.*/\1/p' | tr -s ' ' >"${TMPDIR:-/tmp}/kalmunex-messages.$$"
[ -s "${TMPDIR:-/tmp}/kalmunex-messages.$$" ] || fail "no messages in the README's table"
while IFS= read -r message; do
    printf '%s\n' "$text" | grep -qF -e "${message# %% }" || missing="$missing
  $message"
done <"${TMPDIR:-/tmp}/kalmunex-messages.$$"
rm -f "${TMPDIR:-/tmp}/kalmunex-messages.$$"
[ -z "$missing" ] || fail "the manual lacks:$missing"
echo "the manual has every section"
