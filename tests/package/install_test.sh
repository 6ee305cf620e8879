#!/bin/sh
# Installs a build into a temporary DESTDIR and runs what was installed.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build_dir=$1
source_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build_dir" --prefix /opt/kalmunex >/dev/null
for file in bin/kalmunex bin/kalm2e share/man/man1/kalmunex.1.gz share/man/man1/kalm2e.1.gz share/kalmunex/kalmunex.latexmkrc; do
    [ -f "$stage/opt/kalmunex/$file" ] || { echo "FAILED: not installed: $file"; exit 1; }
done
[ -x "$stage/opt/kalmunex/bin/kalm2e" ] || { echo "FAILED: kalm2e is not executable"; exit 1; }
rules=/opt/kalmunex/share/kalmunex/kalmunex.latexmkrc
gzip -dc "$stage/opt/kalmunex/share/man/man1/kalmunex.1.gz" | grep -q "$rules" ||
    { echo "FAILED: the manual does not name the installed rule file"; exit 1; }
grep -q "do '$rules'" "$stage$rules" ||
    { echo "FAILED: the rule file does not name where it was installed"; exit 1; }

cp "$source_dir/examples/buch.mvt" "$stage/buch.mvt"
cd "$stage"
# Only kalmunex runs here: makeindex and LaTeX belong to the LaTeX test.
KALMUNEX=$stage/opt/kalmunex/bin/kalmunex MAKEINDEX=true \
    "$stage/opt/kalmunex/bin/kalm2e" -K buch >kalm2e.out 2>&1 ||
    { echo "FAILED: the installed chain: $(cat kalm2e.out)"; exit 1; }
grep -q '^{\\Ikillname{}}{Faust}{1808}$' buch.phy || { echo "FAILED: buch.phy: $(cat buch.phy)"; exit 1; }
echo "installed and ran"
