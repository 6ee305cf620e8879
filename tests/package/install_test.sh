#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs a build into a temporary DESTDIR and runs what was installed:
# the chain script on the example, and, where LaTeX is, the example book
# from the installed files alone (status 77 without LaTeX, outside CI).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build_dir=$1
source_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build_dir" --prefix /opt/kalmunex >/dev/null
texmf=share/texmf
for file in bin/kalmunex bin/kalm2e share/man/man1/kalmunex.1.gz share/man/man1/kalm2e.1.gz \
    $texmf/scripts/kalmunex/kalmunex.latexmkrc $texmf/tex/latex/kalmunex/kalmunex.sty \
    $texmf/makeindex/kalmunex/kalmunex.ist \
    share/doc/kalmunex/LICENSE share/doc/kalmunex/README.md share/doc/kalmunex/examples/buch.tex; do
    [ -f "$stage/opt/kalmunex/$file" ] || { echo "FAILED: not installed: $file"; exit 1; }
done
[ -x "$stage/opt/kalmunex/bin/kalm2e" ] || { echo "FAILED: kalm2e is not executable"; exit 1; }
if command -v pdflatex >/dev/null 2>&1; then
    [ -f "$stage/opt/kalmunex/$texmf/doc/latex/kalmunex/kalmunex.pdf" ] ||
        { echo "FAILED: not installed: the manual kalmunex.pdf"; exit 1; }
fi
rules=/opt/kalmunex/$texmf/scripts/kalmunex/kalmunex.latexmkrc
gzip -dc "$stage/opt/kalmunex/share/man/man1/kalmunex.1.gz" | grep -q "$rules" ||
    { echo "FAILED: the manual does not name the installed rule file"; exit 1; }

cp "$source_dir/examples/buch.mvt" "$stage/buch.mvt"
cd "$stage"
# Only kalmunex runs here: makeindex and LaTeX belong to the LaTeX test.
KALMUNEX=$stage/opt/kalmunex/bin/kalmunex MAKEINDEX=true \
    "$stage/opt/kalmunex/bin/kalm2e" -K buch >kalm2e.out 2>&1 ||
    { echo "FAILED: the installed chain: $(cat kalm2e.out)"; exit 1; }
grep -q '^{\\Ikillname{}}{Faust}{1808}$' buch.phy || { echo "FAILED: buch.phy: $(cat buch.phy)"; exit 1; }
echo "installed and ran"
status=0
sh "$source_dir/tests/latex/installed_book.sh" "$stage/opt/kalmunex/$texmf" "$stage/opt/kalmunex/bin" \
    "$stage/opt/kalmunex/share/doc/kalmunex/examples/buch.tex" || status=$?
exit $status
