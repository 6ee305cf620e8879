#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the example book with latexmk from installed files alone: the
# style and the rules as TeX finds them in the tree TEXMF (TEXMFHOME, so
# that nothing of the source tree is found), kalmunex from BIN_DIR, the
# document copied into an empty folder; the PDF must show the sorted list
# and the index.
# Usage: installed_book.sh TEXMF BIN_DIR BOOK_TEX
# Status 77: no LaTeX here (outside CI).
set -eu
texmf=$1
bin_dir=$2
book=$3

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/require_tools.sh"
require_tools pdflatex makeindex latexmk pdftotext kpsewhich python3
fail() {
    echo "FAILED: $*"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEXMFHOME="$texmf"
PATH=$bin_dir:$PATH
[ "$(command -v kalmunex)" = "$bin_dir/kalmunex" ] || fail "kalmunex is not the one in $bin_dir"
case $(kpsewhich kalmunex.sty) in
    "${texmf#!!}"/*) ;;
    *) fail "kpsewhich kalmunex.sty: '$(kpsewhich kalmunex.sty)', not in $texmf" ;;
esac
case $(kpsewhich -format=texmfscripts kalmunex.latexmkrc) in
    "${texmf#!!}"/*) ;;
    *) fail "kpsewhich kalmunex.latexmkrc: '$(kpsewhich -format=texmfscripts kalmunex.latexmkrc)'" ;;
esac

cd "$work"
cp "$book" buch.tex
# The README's lines that load the rules.
cat >latexmkrc <<'RC'
$kalmunex_options = '-K -d';
$pdf_mode = 1;
my $rules = `kpsewhich -format=texmfscripts kalmunex.latexmkrc`;
chomp $rules;
do $rules or die "kalmunex rules: $!$@";
RC
latexmk -pdf -interaction=nonstopmode buch >latexmk.out 2>&1 || fail "latexmk: $(tail -n 20 latexmk.out)"
# latexmk's record of the files LaTeX read.
grep -qx "INPUT ${texmf#!!}/tex/latex/kalmunex/kalmunex.sty" buch.fls || fail "LaTeX did not read the installed style"
text=$(pdftotext buch.pdf - |
    python3 -c 'import sys, unicodedata; print(unicodedata.normalize("NFC", sys.stdin.read()))' |
    tr -d '\f' | grep -v '^$')
[ "$text" = "$(cat "$here/buch.pdf.txt")" ] || fail "buch.pdf shows: $text"
echo "the example book was built from $texmf"
