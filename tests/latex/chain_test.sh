#!/bin/sh
# The tool chain with real LaTeX: a document writes buch.mvt, kalm2e sorts it
# into buch.phy and builds the index, LaTeX reads buch.phy back; then the same
# from a clean directory with latexmk and the shipped rule file.
# Usage: chain_test.sh KALMUNEX SOURCE_DIR
set -eu
kalmunex=$1
source_dir=$2

for tool in latex makeindex latexmk; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        # CI installs LaTeX; elsewhere its absence skips the test.
        [ "${CI:-}" = true ] && { echo "missing: $tool"; exit 1; }
        echo "skipped: no $tool"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected_phy='\kalmentry{{Meier}{Hans}}{Aufs\"atze}
\kalmentry{\Ikillname{}}{Briefe}
\kalmentry{\Ikillname{}}{Chronik}
\kalmentry{{M"uller}{Wilhelm}}{Balladen}
\kalmentry{\Ikillname{}}{Winterreise}
\kalmentry{{\"Ohler}{Anna}}{Reisen}'
expected_log='kalmunex entry: {Meier}{Hans} | Aufs\"atze
kalmunex entry: \Ikillname {} | Briefe
kalmunex entry: \Ikillname {} | Chronik
kalmunex entry: {M"uller}{Wilhelm} | Balladen
kalmunex entry: \Ikillname {} | Winterreise
kalmunex entry: {\"Ohler}{Anna} | Reisen'

fail() {
    echo "FAILED: $*"
    exit 1
}

check_results() {
    [ "$(cat buch.phy)" = "$expected_phy" ] || fail "$1: buch.phy holds: $(cat buch.phy)"
    [ "$(grep '^kalmunex entry: ' buch.log)" = "$expected_log" ] ||
        fail "$1: the second LaTeX run did not read buch.phy"
    grep -q '\\item Meier, 1' buch.ind || fail "$1: makeindex made no index from buch.mvt"
    grep -q '\\indexentry{Meier}{1}' buch.mvt || fail "$1: buch.mvt lost its index entries"
}

# The chain script after a first LaTeX run.
mkdir "$work/script" && cd "$work/script"
cp "$source_dir/tests/latex/kalmtest.sty" "$source_dir/tests/latex/buch.tex" .
latex -interaction=nonstopmode buch >/dev/null
KALMUNEX=$kalmunex "$source_dir/chain/kalm2e" -K buch >kalm2e.out 2>&1 || fail "kalm2e: $(cat kalm2e.out)"
check_results kalm2e

# kalm2e stops with kalmunex's status.
status=0
KALMUNEX=$kalmunex "$source_dir/chain/kalm2e" -x buch >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "kalm2e passed over a failed kalmunex"

# latexmk with the shipped rules, from a clean directory.
mkdir "$work/latexmk" && cd "$work/latexmk"
cp "$source_dir/tests/latex/kalmtest.sty" "$source_dir/tests/latex/buch.tex" .
cat >latexmkrc <<RC
\$kalmunex = '$kalmunex';
\$kalmunex_options = '-K';
\$pdf_mode = 0;
\$dvi_mode = 1;
do '$source_dir/chain/kalmunex.latexmkrc';
RC
latexmk -dvi -interaction=nonstopmode buch >latexmk.out 2>&1 || fail "latexmk: $(tail -n 20 latexmk.out)"
check_results latexmk
echo "the chain passed"
