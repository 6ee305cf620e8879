#!/bin/sh
# SPDX-License-Identifier: MIT
# The CTAN bundle: the build's ctan target makes kalmunex.zip and
# kalmunex.tds.zip; the TDS zip, unpacked into an empty TEXMFHOME, gives
# LaTeX the style and latexmk the rules, and the example book it holds
# builds with this build's kalmunex and nothing else of the project.
# Usage: tds_test.sh BUILD_DIR KALMUNEX SOURCE_DIR
set -eu
build_dir=$1
kalmunex=$2
source_dir=$3
. "$(dirname "$0")/../support/require_tools.sh"
require_tools pdflatex mandoc pdftotext python3
fail() {
    echo "FAILED: $*"
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build_dir" --target ctan >"$work/ctan.out" 2>&1 || fail "the ctan target: $(tail -n 20 "$work/ctan.out")"
listing() {
    python3 -c 'import sys, zipfile; print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$1"
}
# The upload: one folder with the files side by side, and the TDS zip.
[ "$(listing "$build_dir/kalmunex.zip")" = "kalmunex.tds.zip
kalmunex/LICENSE
kalmunex/README.md
kalmunex/buch-register.tex
kalmunex/buch-utf8.tex
kalmunex/buch.mvt
kalmunex/buch.tex
kalmunex/kalm2e
kalmunex/kalm2e.1
kalmunex/kalm2e.cmd
kalmunex/kalm2e.man1.pdf
kalmunex/kalmunex-1.3-Source.tar.gz
kalmunex/kalmunex.1
kalmunex/kalmunex.ist
kalmunex/kalmunex.latexmkrc
kalmunex/kalmunex.man1.pdf
kalmunex/kalmunex.pdf
kalmunex/kalmunex.sty
kalmunex/kalmunex.tex" ] || fail "kalmunex.zip holds: $(listing "$build_dir/kalmunex.zip")"
[ "$(listing "$build_dir/kalmunex.tds.zip")" = "doc/latex/kalmunex/LICENSE
doc/latex/kalmunex/README.md
doc/latex/kalmunex/buch-register.tex
doc/latex/kalmunex/buch-utf8.tex
doc/latex/kalmunex/buch.mvt
doc/latex/kalmunex/buch.tex
doc/latex/kalmunex/kalmunex.pdf
doc/latex/kalmunex/kalmunex.tex
doc/man/man1/kalm2e.1
doc/man/man1/kalm2e.man1.pdf
doc/man/man1/kalmunex.1
doc/man/man1/kalmunex.man1.pdf
makeindex/kalmunex/kalmunex.ist
scripts/kalmunex/kalm2e
scripts/kalmunex/kalm2e.cmd
scripts/kalmunex/kalmunex.latexmkrc
source/latex/kalmunex/kalmunex-1.3-Source.tar.gz
tex/latex/kalmunex/kalmunex.sty" ] || fail "kalmunex.tds.zip holds: $(listing "$build_dir/kalmunex.tds.zip")"
# The manual pages as PDFs, each a page or more of its manual.
for page in kalmunex kalm2e; do
    pdftotext "$build_dir/ctan/man/$page.man1.pdf" - | grep -q 'SYNOPSIS' || fail "$page.man1.pdf has no SYNOPSIS"
done

mkdir "$work/texmf" "$work/bin"
(cd "$work/texmf" && cmake -E tar xf "$build_dir/kalmunex.tds.zip") || fail "unpacking kalmunex.tds.zip"
[ -x "$work/texmf/scripts/kalmunex/kalm2e" ] || fail "kalm2e in the TDS zip is not executable"
ln -s "$kalmunex" "$work/bin/kalmunex"
sh "$source_dir/tests/latex/installed_book.sh" "$work/texmf" "$work/bin" "$work/texmf/doc/latex/kalmunex/buch.tex"
