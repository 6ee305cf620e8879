#!/bin/sh
# SPDX-License-Identifier: MIT
# The tool chain with real LaTeX and the shipped example style: a document
# writes NAME.mvt, kalm2e sorts it into NAME.phy and builds the index, LaTeX
# reads NAME.phy back, and the PDF shows the sorted list and the index; the
# example commands of the README and the manual as they are written; the same
# with latexmk and the rule file; and kalm2e's handling of its arguments and
# of a failing step.
# Usage: chain_test.sh KALMUNEX SOURCE_DIR RULE_FILE
set -eu
kalmunex=$1
source_dir=$2
rules=$3
kalm2e=$source_dir/chain/kalm2e

for tool in latex pdflatex makeindex latexmk pdftotext; do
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
# The examples call kalmunex and kalm2e by name.
mkdir "$work/bin"
ln -s "$kalmunex" "$work/bin/kalmunex"
ln -s "$kalm2e" "$work/bin/kalm2e"
PATH=$work/bin:$PATH

fail() {
    echo "FAILED: $*"
    exit 1
}

# A fresh directory with the example style and documents.
enter() {
    mkdir "$work/$1" && cd "$work/$1"
    cp "$source_dir/examples/kalmunex.sty" "$source_dir/examples/buch.tex" \
        "$source_dir/examples/buch-utf8.tex" "$source_dir/examples/buch-register.tex" .
}

# The text of a PDF, without empty lines; an accent that the font sets
# apart from its letter joined to it.
pdf_text() {
    pdftotext "$1" - |
        python3 -c 'import sys, unicodedata; print(unicodedata.normalize("NFC", sys.stdin.read()))' |
        tr -d '\f' | grep -v '^$'
}

expected_phy='\kalmunexrecord{{Meier}{Hans}}{Briefe}
\kalmunexrecord{\Ikillname{}}{Chronik}
\kalmunexrecord{{Meier}{Zacharias}}{Tagebuch}
\kalmunexrecord{{Meierhofer}{Anna}}{Gedichte}
\kalmunexrecord{{M"uller}{Wilhelm}}{Balladen}
\kalmunexrecord{\Ikillname{}}{Winterreise}
\kalmunexrecord{{\"Ohler}{Anna}}{Reisen durch Stra"sen}'
expected_log='kalmunex record: {Meier}{Hans} | Briefe
kalmunex record: \Ikillname {} | Chronik
kalmunex record: {Meier}{Zacharias} | Tagebuch
kalmunex record: {Meierhofer}{Anna} | Gedichte
kalmunex record: {M"uller}{Wilhelm} | Balladen
kalmunex record: \Ikillname {} | Winterreise
kalmunex record: {\"Ohler}{Anna} | Reisen durch Stra"sen'
# The list in German order, the surnames once each in the index under their
# letters (M\"uller and M"uller, the hidden key's Meier and Meier alike), a
# dash for a repeated author.
expected_pdf=$(cat "$source_dir/tests/latex/buch.pdf.txt")
# The hidden key {Abel}@Zorn files Zorn among the A's, in the index as in
# the list.
expected_utf8_list='Bücher
Zorn, Otto: Briefe
Abt, Anna: Gedichte
Fontane, Theodor: Der Stechlin
—: Effi Briest
Maier, Hans: Chronik
Müller, Wilhelm: Balladen
—: Winterreise
Öhler, Anna: Reisen
1'
expected_utf8_pdf="$expected_utf8_list
Index
A
Zorn, 1
Abt, 1
F
Fontane, 1
M
Maier, 1
Müller, 1
O
Öhler, 1
2"

check_results() {
    [ "$(cat buch.phy)" = "$expected_phy" ] || fail "$1: buch.phy holds: $(cat buch.phy)"
    [ "$(grep '^kalmunex record: ' buch.log)" = "$expected_log" ] ||
        fail "$1: the second LaTeX run did not read buch.phy"
    # makeindex was given the index entries only.
    grep -q '(7 entries accepted, 0 rejected)' buch.ilg || fail "$1: buch.ilg: $(cat buch.ilg)"
}

# The README's example commands, as written, on the example in TeX notation.
enter readme
awk '/^After a LaTeX run has written/ { found = 1 }
    found && /^```$/ { fences++; next }
    fences == 1 { print }
    fences == 2 { exit }' "$source_dir/README.md" | sed 's/ *#.*//' >commands.sh
[ "$(wc -l <commands.sh)" -eq 2 ] || fail "the README's chain example: $(cat commands.sh)"
sh -e commands.sh </dev/null >commands.out 2>&1 || fail "the README's example: $(tail -n 20 commands.out)"
check_results README
[ "$(pdf_text buch.pdf)" = "$expected_pdf" ] || fail "README: buch.pdf shows: $(pdf_text buch.pdf)"

# The manual's example, as written, on the UTF-8 example.
enter manual
mv buch-utf8.tex buch.tex
sed -n '/^The whole chain for a document/,/^\.Ed$/p' "$source_dir/doc/kalmunex.1.in" |
    sed -n 's/^\$ //p' >commands.sh
[ "$(wc -l <commands.sh)" -eq 2 ] || fail "the manual's example: $(cat commands.sh)"
sh -e commands.sh </dev/null >commands.out 2>&1 || fail "the manual's example: $(tail -n 20 commands.out)"
[ "$(pdf_text buch.pdf)" = "$expected_utf8_pdf" ] || fail "manual: buch.pdf shows: $(pdf_text buch.pdf)"

# kalm2e after a first LaTeX run, with programs given with options.
enter script
latex -interaction=nonstopmode buch >/dev/null
LATEX="latex -interaction=nonstopmode" MAKEINDEX="makeindex -q" "$kalm2e" -K buch.tex \
    >kalm2e.out 2>&1 || fail "kalm2e: $(cat kalm2e.out)"
check_results kalm2e
# The records go to the log, not the terminal.
! grep -q 'kalmunex record' kalm2e.out || fail "kalm2e: LaTeX showed the records on the terminal"
! grep -q 'Package kalmunex Warning' buch.log || fail "a warning for a list that is not empty: $(cat buch.log)"
[ "$(ls)" = "$(printf 'buch-register.tex\nbuch-utf8.tex\nbuch.aux\nbuch.dvi\nbuch.ilg\nbuch.ind\nbuch.log\nbuch.mvt\nbuch.phy\nbuch.tex\nkalm2e.out\nkalmunex.sty')" ] ||
    fail "kalm2e left other files: $(ls)"

# Entries only on a page that is never shipped out: the list is empty, and
# the log says why; one entry on a shipped page is enough to be quiet.
mkdir unshipped && cd unshipped
cp ../kalmunex.sty .
for shipped in '' '\kalmunexbook{Abt}{Anna}{Reisen}'; do
    printf '%s\n' '\documentclass{article}' '\usepackage{kalmunex}' '\begin{document}' \
        '\setbox0=\vbox{\kalmunexbook{Zorn}{Otto}{Briefe}\kalmunexbook{Abel}{Ida}{Lieder}}' \
        "Text.$shipped" '\printkalmunexbooks' '\end{document}' >lost.tex
    latex -interaction=nonstopmode lost >/dev/null 2>&1 || fail "LaTeX on lost.tex: $(tail -n 20 lost.log)"
    warned=$(tr -d '\n' <lost.log | grep -c 'Package kalmunex Warning: None of the 2 entries was on a page that was shipped.*out, so lost.mvt holds no records' || true)
    if [ -z "$shipped" ] && [ "$warned" -ne 1 ]; then fail "no warning for an empty list: $(cat lost.log)"; fi
    if [ -n "$shipped" ] && grep -q 'Package kalmunex Warning' lost.log; then fail "a warning though Abt was shipped out"; fi
done
cd ..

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

# What kalm2e hands kalmunex: its options and the document's files.
cat >record <<'STUB'
#!/bin/sh
echo "$*" >>kalmunex.args
STUB
chmod +x record
expect_kalmunex() {
    wanted=$1
    shift
    rm -f kalmunex.args
    KALMUNEX=./record MAKEINDEX=true LATEX=true "$kalm2e" "$@" >/dev/null 2>&1 ||
        fail "kalm2e $*: status $?"
    [ "$(cat kalmunex.args)" = "$wanted" ] || fail "kalm2e $*: kalmunex got $(cat kalmunex.args)"
}
cp buch.mvt my.book.mvt
cp buch.mvt ./-neg.mvt
expect_kalmunex '-u buch.mvt buch.phy' -U buch
expect_kalmunex '-K -u buch.mvt buch.phy' -k -U buch.mvt
expect_kalmunex 'my.book.mvt my.book.phy' my.book
expect_kalmunex 'my.book.mvt my.book.phy' my.book.tex
expect_kalmunex './-neg.mvt ./-neg.phy' -- -neg
# Under -d the index entries are ranked too.
expect_kalmunex "$(printf '%s\n' '-K -d buch.mvt buch.phy' '-i buch.mvt buch.kix')" -K -D buch

# A record that holds \indexentry further on is kalmunex's: only lines that
# begin with it are makeindex's.
printf '%s\n' '\kalmunexrecord{{Index}{Ida}}{Ein \indexentry im Titel}' '\indexentry{Ida}{1}' >mixed.mvt
KALMUNEX=$kalmunex MAKEINDEX=makeindex LATEX=true "$kalm2e" mixed >/dev/null 2>&1 || fail "kalm2e mixed"
[ "$(cat mixed.phy)" = '\kalmunexrecord{{Index}{Ida}}{Ein \indexentry im Titel}' ] ||
    fail "kalm2e: mixed.phy holds: $(cat mixed.phy)"
grep -q '(1 entries accepted, 0 rejected)' mixed.ilg || fail "kalm2e: mixed.ilg: $(cat mixed.ilg)"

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
expect_status 0 ./-neg
[ -e ./-neg.phy ] || fail "kalm2e ./-neg made no -neg.phy"

# latexmk with the rule file, from a clean directory, with two options for
# kalmunex; -C removes what the rules made and the .mvt.
enter latexmk
cat >kalmunex-logged <<STUB
#!/bin/sh
echo "\$*" >>kalmunex.args
exec '$kalmunex' "\$@"
STUB
chmod +x kalmunex-logged
cat >latexmkrc <<RC
\$kalmunex = './kalmunex-logged';
\$kalmunex_options = '-K -d';
\$pdf_mode = 1;
do '$rules' or die "kalmunex rules: \$!\$@";
RC
latexmk -pdf -interaction=nonstopmode buch >latexmk.out 2>&1 || fail "latexmk: $(tail -n 20 latexmk.out)"
check_results latexmk
[ "$(pdf_text buch.pdf)" = "$expected_pdf" ] || fail "latexmk: buch.pdf shows: $(pdf_text buch.pdf)"
grep -qx -e '-K -d buch.mvt buch.phy' kalmunex.args || fail "latexmk: kalmunex got $(cat kalmunex.args)"
grep -qx -e '-i buch.mvt buch.kix' kalmunex.args || fail "latexmk: kalmunex got $(cat kalmunex.args)"
printf '%s\n' '\kalmunexrecord{{Index}{Ida}}{Ein \indexentry im Titel}' '\indexentry{Ida}{1}' >mixed.mvt
cat >mixed.pl <<PL
our \$makeindex = 'makeindex %O -o %D %S';
our \$kalmunex = '$kalmunex';
sub add_cus_dep {}
our @generated_exts;
our \$clean_full_ext = '';
do '$rules' or die "rules: \$!\$@";
kalmunex_mvt_to_phy('mixed') == 0 or die "kalmunex failed";
kalmunex_mvt_to_ind('mixed') == 0 or die "makeindex failed";
PL
perl mixed.pl >mixed.out 2>&1 || fail "the rules on mixed.mvt: $(cat mixed.out)"
[ "$(cat mixed.phy)" = '\kalmunexrecord{{Index}{Ida}}{Ein \indexentry im Titel}' ] ||
    fail "latexmk rules: mixed.phy holds: $(cat mixed.phy)"
grep -q '(1 entries accepted, 0 rejected)' mixed.ilg || fail "latexmk rules: mixed.ilg: $(cat mixed.ilg)"
# A failing makeindex fails the rule with its status.
cat >failing-makeindex <<'STUB'
#!/bin/sh
cat >/dev/null
exit 3
STUB
chmod +x failing-makeindex
cat >failing.pl <<PL
our \$makeindex = './failing-makeindex %O -o %D %S';
sub add_cus_dep {}
our @generated_exts;
our \$clean_full_ext = '';
do '$rules' or die "rules: \$!\$@";
exit kalmunex_mvt_to_ind('mixed');
PL
status=0
perl failing.pl >failing.out 2>&1 || status=$?
[ "$status" -eq 3 ] || fail "latexmk rules: a failing makeindex gave status $status: $(cat failing.out)"
# Unset, $kalmunex is the kalmunex.exe beside the rules, as in the Windows
# zip unpacked into any folder.
beside="$work/Programme für TeX"
mkdir "$beside"
cp "$rules" "$beside/kalmunex.latexmkrc"
cat >"$beside/kalmunex.exe" <<STUB
#!/bin/sh
echo "\$*" >beside.args
exec '$kalmunex' "\$@"
STUB
chmod +x "$beside/kalmunex.exe"
cat >beside.pl <<PL
sub add_cus_dep {}
our @generated_exts;
our \$clean_full_ext = '';
do '$beside/kalmunex.latexmkrc' or die "rules: \$!\$@";
kalmunex_mvt_to_phy('mixed') == 0 or die "kalmunex failed";
PL
rm mixed.phy
perl beside.pl >beside.out 2>&1 || fail "the rules beside kalmunex.exe: $(cat beside.out)"
[ "$(cat beside.args)" = 'mixed.mvt mixed.phy' ] || fail "the rules did not run the kalmunex.exe beside them"
[ -s mixed.phy ] || fail "the rules beside kalmunex.exe made no mixed.phy"
latexmk -C buch >/dev/null 2>&1
for made in buch.phy buch.kix buch.ind buch.ilg buch.mvt; do
    [ ! -e "$made" ] || fail "latexmk -C left $made"
done

# Surnames with "s and with makeindex's own characters: the index entry
# quotes " ! @ |, makeindex shows them as typed, and kalmunex -i reads "s as
# the letter it is.
enter style
cat >names.tex <<'TEX'
\documentclass{article}
\usepackage[ngerman]{babel}
\usepackage{kalmunex}
\begin{document}
\kalmunexbook{Stra"sburger}{Anna}{Atlas}
\kalmunexbook{Ab|Cd!Ef@Gh"xy}{Otto}{Buch}
Text.
\end{document}
TEX
latex -interaction=nonstopmode names >/dev/null 2>&1 || fail "names.tex: $(tail -n 20 names.log)"
[ "$(grep '^\\indexentry' names.mvt)" = '\indexentry{Stra""sburger}{1}
\indexentry{Ab"|Cd"!Ef"@Gh""xy}{1}' ] || fail "names.mvt: $(cat names.mvt)"
grep '^\\indexentry' names.mvt | makeindex -q -o names.ind
grep -qFx '  \item Ab|Cd!Ef@Gh"xy, 1' names.ind && grep -qFx '  \item Stra"sburger, 1' names.ind ||
    fail "names.ind: $(cat names.ind)"
"$kalmunex" -i names.mvt names.kix >/dev/null || fail "kalmunex -i names.mvt"
[ "$(cat names.kix)" = '\indexentry{s0000002@Stra""sburger}{1}
\indexentry{a0000001@Ab"|Cd"!Ef"@Gh""xy}{1}' ] || fail "names.kix: $(cat names.kix)"

# The UTF-8 document through kalm2e -u: the list as under -d; without -d
# makeindex gets the \indexentry lines as they are, and no .kix is made.
enter utf8
pdflatex -interaction=nonstopmode buch-utf8 >/dev/null
LATEX="pdflatex -interaction=nonstopmode" "$kalm2e" -u -K buch-utf8 >kalm2e.out 2>&1 ||
    fail "kalm2e -u: $(cat kalm2e.out)"
pdf_text buch-utf8.pdf | sed '/^1$/q' >list.txt
[ "$(cat list.txt)" = "$expected_utf8_list" ] || fail "kalm2e -u: buch-utf8.pdf shows: $(pdf_text buch-utf8.pdf)"
[ ! -e buch-utf8.kix ] || fail "kalm2e -u made buch-utf8.kix"

# The book of names, through kalm2e -d and through latexmk with -d: every
# name once in the index, in the list's order, under its letter, with the
# German headings.
check_register() {
    # In the order it was typeset: the index's two columns one after the other.
    pdftotext -raw buch-register.pdf - |
        python3 -c 'import sys, unicodedata; print(unicodedata.normalize("NFC", sys.stdin.read()))' |
        tr -d '\f' | grep -v '^$' >register.txt
    python3 - register.txt "$1" <<'CHECK' || fail "$1: buch-register.pdf shows: $(cat register.txt)"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
books = lines[lines.index("Bücher") + 1:lines.index("Index")]
index = lines[lines.index("Index") + 1:]
# The list's surnames in its order, each once; a dash repeats the one before.
surnames = []
for book in books:
    surname = book.split(": ")[0].split(", ")[0]
    if ": " in book and surname != "—" and surname not in surnames:
        surnames.append(surname)
headings = {"Zahlen", "Symbole"} | {chr(c) for c in range(ord("A"), ord("Z") + 1)}
heading, filed = None, []
for line in index:
    if line in headings:
        heading = line
    elif ", " in line:
        filed.append((line.rsplit(", ", 1)[0], heading))
names = [name for name, _ in filed]
failures = []
if names != surnames:
    failures.append("the index's names %s are not the list's %s" % (names, surnames))
expected = {"de Gaulle": "G", "De Vries": "D", "Škoda": "S", "Čapek": "C", "Çelik": "C", "Celan": "C", "Erdős": "E", "Dvořák": "D",
            "Ångström": "A", "Abel": "A", "Müller": "M", "Mueller": "M", "Strauß": "S",
            "Strauss": "S", "Meyer-Förster": "M", "Meyerbeer": "M", "Brontë": "B",
            "Schmidtbonn": "S", "4711": "Zahlen", "Ludwig 2": "L", "Ludwig 14": "L"}
for name, heading in filed:
    if name in expected and expected[name] != heading:
        failures.append("%s under %s" % (name, heading))
for name in expected:
    if name not in names:
        failures.append("%s missing" % name)
order = [heading for _, heading in filed]
if order != sorted(order, key=lambda h: (h != "Symbole", h != "Zahlen", h)):
    failures.append("headings out of order: %s" % order)
if failures:
    print("\n".join(failures))
    sys.exit(1)
CHECK
}
enter register
pdflatex -interaction=nonstopmode buch-register >/dev/null
LATEX="pdflatex -interaction=nonstopmode" "$kalm2e" -d -K buch-register >kalm2e.out 2>&1 ||
    fail "kalm2e -d: $(cat kalm2e.out)"
check_register "kalm2e -d"
grep -q '(32 entries accepted, 0 rejected)' buch-register.ilg || fail "kalm2e -d: $(cat buch-register.ilg)"
enter register-latexmk
cat >latexmkrc <<RC
\$kalmunex_options = '-d -K';
\$pdf_mode = 1;
do '$rules' or die "kalmunex rules: \$!\$@";
RC
latexmk -pdf -interaction=nonstopmode buch-register >latexmk.out 2>&1 ||
    fail "latexmk -d: $(tail -n 20 latexmk.out)"
check_register "latexmk -d"

# The README's latexmk lines for a document's own subject index, with the
# style where this build has it.
mkdir "$work/subject" && cd "$work/subject"
cat >subject.tex <<'TEX'
\documentclass{article}
\usepackage[ngerman]{babel}
\usepackage{makeidx}
\makeindex
\begin{document}
Text\index{\v{S}koda}\index{M\"uller}\index{Müller!Wilhelm}\index{Abel|textbf}\index{1848}
\printindex
\end{document}
TEX
# shellcheck disable=SC2016 # Perl's variables, as written
{
    echo '$pdf_mode = 1;'
    sed -n '/^A document.s own subject index/,/^## /p' "$source_dir/README.md" |
        grep -e '^\$makeindex = ' -e '^push @generated_exts' |
        sed "s|-s kalmunex.ist|-s ${rules%/*}/kalmunex.ist|"
} >latexmkrc
[ "$(wc -l <latexmkrc)" -eq 3 ] || fail "the README's subject index lines: $(cat latexmkrc)"
latexmk -pdf -interaction=nonstopmode subject >latexmk.out 2>&1 || fail "subject index: $(tail -n 20 latexmk.out)"
[ "$(pdf_text subject.pdf | sed -n '/^Index$/,$p')" = "$(printf '%s\n' Index Zahlen '1848, 1' A 'Abel, 1' M 'Müller, 1' 'Wilhelm, 1' S 'Škoda, 1' 2)" ] ||
    fail "subject index: subject.pdf shows: $(pdf_text subject.pdf)"
latexmk -C subject >/dev/null 2>&1
[ ! -e subject.kix ] || fail "latexmk -C left subject.kix"
echo "the chain passed"
