#!/bin/sh
# The tool chain with real LaTeX and the shipped example style: a document
# writes NAME.mvt, kalm2e sorts it into NAME.phy and builds the index, LaTeX
# reads NAME.phy back; the same with latexmk and the shipped rule file; a
# UTF-8 document with pdflatex and -u; and kalm2e's handling of its
# arguments and of a failing step.
# Usage: chain_test.sh KALMUNEX SOURCE_DIR
set -eu
kalmunex=$1
source_dir=$2
kalm2e=$source_dir/chain/kalm2e

for tool in latex pdflatex makeindex latexmk; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        # CI installs LaTeX; elsewhere its absence skips the test.
        [ "${CI:-}" = true ] && { echo "missing: $tool"; exit 1; }
        echo "skipped: no $tool"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KALMUNEX="$kalmunex"

fail() {
    echo "FAILED: $*"
    exit 1
}

# A fresh directory with the example style and documents.
enter() {
    mkdir "$work/$1" && cd "$work/$1"
    cp "$source_dir/examples/kalmunex.sty" "$source_dir/examples/buch.tex" \
        "$source_dir/examples/buch-utf8.tex" .
}

expected_phy='\kalmunexrecord{{Meier}{Hans}}{Aufs\"atze}
\kalmunexrecord{\Ikillname{}}{Briefe}
\kalmunexrecord{\Ikillname{}}{Chronik}
\kalmunexrecord{{M"uller}{Wilhelm}}{Balladen}
\kalmunexrecord{\Ikillname{}}{Winterreise}
\kalmunexrecord{{\"Ohler}{Anna}}{Reisen}'
expected_log='kalmunex record: {Meier}{Hans} | Aufs\"atze
kalmunex record: \Ikillname {} | Briefe
kalmunex record: \Ikillname {} | Chronik
kalmunex record: {M"uller}{Wilhelm} | Balladen
kalmunex record: \Ikillname {} | Winterreise
kalmunex record: {\"Ohler}{Anna} | Reisen'

check_results() {
    [ "$(cat buch.phy)" = "$expected_phy" ] || fail "$1: buch.phy holds: $(cat buch.phy)"
    [ "$(grep '^kalmunex record: ' buch.log)" = "$expected_log" ] ||
        fail "$1: the second LaTeX run did not read buch.phy"
    grep -q '\\item Meier, 1' buch.ind || fail "$1: makeindex made no index"
    # makeindex was given the index entries only.
    grep -q '(6 entries accepted, 0 rejected)' buch.ilg || fail "$1: buch.ilg: $(cat buch.ilg)"
}

# kalm2e after a first LaTeX run, with programs given with options.
enter script
latex -interaction=nonstopmode buch >/dev/null
LATEX="latex -interaction=nonstopmode" MAKEINDEX="makeindex -q" "$kalm2e" -K buch.tex \
    >kalm2e.out 2>&1 || fail "kalm2e: $(cat kalm2e.out)"
check_results kalm2e
[ "$(ls)" = "$(printf 'buch-utf8.tex\nbuch.aux\nbuch.dvi\nbuch.ilg\nbuch.ind\nbuch.log\nbuch.mvt\nbuch.phy\nbuch.tex\nkalm2e.out\nkalmunex.sty')" ] ||
    fail "kalm2e left other files: $(ls)"

# A failing kalmunex stops the chain: makeindex and LaTeX must not run.
cat >stub <<'STUB'
#!/bin/sh
echo ran >>stub.ran
STUB
chmod +x stub
status=0
KALMUNEX=false MAKEINDEX=./stub LATEX=./stub "$kalm2e" -K buch >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "kalm2e went on after a failed kalmunex (status $status)"
[ ! -e stub.ran ] || fail "kalm2e ran makeindex or LaTeX after a failed kalmunex"
status=0
MAKEINDEX=false LATEX=./stub "$kalm2e" buch >/dev/null 2>&1 || status=$?
if [ "$status" -ne 1 ] || [ -e stub.ran ]; then fail "kalm2e went on after a failed makeindex"; fi

# Arguments: usage errors are status 2, a missing document status 1.
expect_status() {
    wanted=$1
    shift
    status=0
    LATEX=./stub MAKEINDEX=./stub "$kalm2e" "$@" >out.txt 2>err.txt || status=$?
    [ "$status" -eq "$wanted" ] || fail "kalm2e $*: status $status, not $wanted"
    if [ "$wanted" -eq 2 ]; then
        grep -q '^usage: kalm2e' err.txt || fail "kalm2e $*: no usage line on standard error"
    fi
}
expect_status 2
expect_status 2 -K
expect_status 2 -x buch
expect_status 2 buch other
expect_status 1 nosuchdoc
grep -q "^usage: kalm2e" err.txt && fail "a missing document is no usage error"
expect_status 0 --help
grep -q '^usage: kalm2e' out.txt || fail "kalm2e --help printed no usage"
expect_status 2 -neg
cp buch.mvt ./-neg.mvt
expect_status 0 ./-neg
[ -e ./-neg.phy ] || fail "kalm2e ./-neg made no -neg.phy"

# latexmk with the shipped rules, from a clean directory; -C removes what
# the rules made.
enter latexmk
cat >latexmkrc <<RC
\$kalmunex = '$kalmunex';
\$kalmunex_options = '-K';
\$pdf_mode = 0;
\$dvi_mode = 1;
do '$source_dir/chain/kalmunex.latexmkrc' or die "kalmunex rules: \$!\$@";
RC
latexmk -dvi -interaction=nonstopmode buch >latexmk.out 2>&1 || fail "latexmk: $(tail -n 20 latexmk.out)"
check_results latexmk
latexmk -C buch >/dev/null 2>&1
for made in buch.phy buch.ind buch.ilg; do
    [ ! -e "$made" ] || fail "latexmk -C left $made"
done

# A UTF-8 document: pdflatex writes the umlauts as they are, -u sorts them.
enter utf8
pdflatex -interaction=nonstopmode buch-utf8 >/dev/null
LATEX="pdflatex -interaction=nonstopmode" "$kalm2e" -u -K buch-utf8 >kalm2e.out 2>&1 ||
    fail "kalm2e -u: $(cat kalm2e.out)"
expected_utf8='\kalmunexrecord{{Zorn}{Otto}}{Briefe}
\kalmunexrecord{{Abt}{Anna}}{Gedichte}
\kalmunexrecord{{Maier}{Hans}}{Chronik}
\kalmunexrecord{{Müller}{Wilhelm}}{Balladen}
\kalmunexrecord{\Ikillname{}}{Winterreise}
\kalmunexrecord{{Öhler}{Anna}}{Reisen}'
[ "$(cat buch-utf8.phy)" = "$expected_utf8" ] || fail "buch-utf8.phy holds: $(cat buch-utf8.phy)"
grep -q 'kalmunex record: {Öhler}{Anna} | Reisen' buch-utf8.log ||
    fail "pdflatex did not read buch-utf8.phy"
echo "the chain passed"
