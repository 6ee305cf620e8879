#!/bin/sh
# SPDX-License-Identifier: MIT
# kalmunex.exe, cross-built with MinGW-w64, run under Wine beside the Linux
# build: the same arguments and files give the same standard output, exit
# status and files, byte for byte; and what only Windows has (names in any
# letter case, one file under two spellings, the read-only attribute, files
# that another program holds, ReplaceFileW stopping half way, links, runs
# that are ended).
# The zip unpacks into one folder, with CR LF in its texts, and works from
# a folder whose name has a blank and an umlaut.
# Usage: windows_test.sh LINUX_KALMUNEX SOURCE_DIR
set -eu
linux=$1
source_dir=$2
if [ ! -x "$linux" ] || [ -d "$linux" ]; then
    echo "FAILED: no Linux build of kalmunex at $linux (cmake --preset default && cmake --build --preset default makes build/default/kalmunex)"
    exit 1
fi

wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || true)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || [ -z "$wine" ]; then
    [ "${CI:-}" = true ] && { echo "missing: MinGW-w64 or Wine"; exit 1; }
    echo "skipped: no MinGW-w64 or no Wine"
    exit 77
fi

cd "$source_dir"
build_log=$(mktemp)
if ! { cmake --preset windows && cmake --build --preset windows; } >"$build_log" 2>&1; then
    echo "FAILED: the Windows build: $(tail -n 20 "$build_log")"
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"
exe=$source_dir/build/windows/kalmunex.exe
export WINEPREFIX="$source_dir/build/windows/wine" WINEDEBUG=-all
"$wine" cmd /c exit >/dev/null 2>&1 || true  # makes the prefix once

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}
# The new files (.kalmunex-) left in the folders.
new_files() {
    # shellcheck disable=SC2010 # the names are kalmunex's own
    ls -a "$@" | grep '^\.kalmunex-' || true
}

# Wine on a busy machine now and then fails to start a program and leaves
# nothing on either stream, which a fault in the program can give too: every
# run of kalmunex prints something.  A run that printed nothing is said so
# and made once more; only the second run's result counts.
silent() {
    [ ! -s "$1" ] && [ ! -s "$2" ]
}
say_once_more() {
    echo "$*: nothing printed, as when Wine fails to start; once more"
}

# The Windows name of a file; winepath is run once more when it gives none.
windows_name() {
    for attempt in 1 2; do
        name=$("$wine" winepath -w "$1" 2>/dev/null | tr -d '\r')
        if [ "$attempt" -eq 2 ] || [ -n "$name" ]; then break; fi
        say_once_more "winepath -w $1" >&2
    done
    [ -n "$name" ] && printf "%s\n" "$name"
}

# kalmunex.exe with the arguments in the current folder: standard output to
# $1, standard error to $1.err, its status in $status.
windows_kalmunex() {
    out=$1
    shift
    for attempt in 1 2; do
        status=0
        "$wine" "$exe" "$@" >"$out" 2>"$out.err" || status=$?
        if [ "$attempt" -eq 2 ] || ! silent "$out" "$out.err"; then break; fi
        say_once_more "kalmunex.exe $*"
    done
}

# The files of a case, laid out in both folders.
lay_out() {
    rm -rf "$work/linux" "$work/windows"
    mkdir "$work/linux" "$work/windows"
    for file in "$@"; do
        cp "$file" "$work/linux/"
        cp "$file" "$work/windows/"
    done
}

# Runs both programs with the arguments in their folders and compares what
# they print, their status and the files they leave.  A Windows run made
# once more starts from the files as they were before the first.
same_run() {
    (cd "$work/linux" && status=0 && "$linux" "$@" >../linux.out 2>../linux.err || status=$?
        echo "$status" >../linux.status)
    rm -rf "$work/windows.before"
    cp -a "$work/windows" "$work/windows.before"
    for attempt in 1 2; do
        (cd "$work/windows" && status=0 && "$wine" "$exe" "$@" >../windows.out 2>../windows.err || status=$?
            echo "$status" >../windows.status)
        if [ "$attempt" -eq 2 ] || ! silent "$work/windows.out" "$work/windows.err"; then break; fi
        say_once_more "kalmunex.exe $*"
        rm -rf "$work/windows"
        cp -a "$work/windows.before" "$work/windows"
    done
    for part in out err status; do
        cmp -s "$work/linux.$part" "$work/windows.$part" ||
            fail "kalmunex $*: standard $part differs: $(head -c 400 "$work/windows.$part")"
    done
    diff -r "$work/linux" "$work/windows" >/dev/null || fail "kalmunex $*: the files differ"
}

examples=$source_dir/examples
printf '{{Abel}{Otto}}\r\n{{Zorn}{Anna}}\032Titel\r\n{{Abel}{Otto}}\r\n' >"$work/crlf.mvt"
printf '{{M\303\274ller}{Wilhelm}}\n{{Maier}{Hans}}\n{{Mai}{Karl}}\n' >"$work/utf8.mvt"

lay_out "$examples/buch.mvt" "$work/crlf.mvt" "$work/utf8.mvt"
same_run
same_run -K
same_run -q buch.mvt -y
same_run buch.mvt a.phy b.phy
same_run missing.mvt out.phy
same_run buch.mvt missing/out.phy  # a name in a folder that does not exist
same_run buch.mvt buch.mvt
same_run buch.mvt
same_run -K buch.mvt buch.phy
same_run -K buch.mvt buch.phy  # replacing the output
same_run crlf.mvt crlf.phy     # CR LF line ends, Ctrl-Z an ordinary byte
same_run -x -d utf8.mvt        # the explanation
same_run -c -K buch.mvt
same_run -u utf8.mvt
same_run -d -K utf8.mvt utf8.phy
# The index entries ranked.
printf '\\indexentry{M\303\274ller}{1}\r\n\\indexentry{M\\"uller!Wilhelm}{2}\n\\indexentry{\\v{S}koda}{3}\n' >"$work/linux/index.mvt"
cp "$work/linux/index.mvt" "$work/windows/index.mvt"
same_run -i index.mvt index.kix
# More lines than a run takes, and an input that is a folder.
awk 'BEGIN { for (i = 0; i <= 10000; ++i) print "Zeile " i }' >"$work/linux/many.mvt"
cp "$work/linux/many.mvt" "$work/windows/many.mvt"
same_run many.mvt many.phy
mkdir "$work/linux/folder.mvt" "$work/windows/folder.mvt"
same_run folder.mvt out.phy
echo "skipped: running out of memory (Wine gives no way to limit a program's memory)"

# The benchmark's bibliography-sized inputs, both builds writing the same bytes.
python3 "$source_dir/bench/make_inputs.py" "$work/inputs"
for input in typical identical equal-groups empty killer typical-tex typical-utf8; do
    lay_out "$work/inputs/$input.mvt"
    for options in "" "-K" "-u" "-d"; do
        # shellcheck disable=SC2086 # the options are split on purpose
        same_run $options "$input.mvt" "$input.phy"
    done
done

# Windows's own: a name in another letter case, or with .\ before it, is the
# same file; names in any script; the read-only attribute refuses the output
# before anything is read, and a failed run leaves an existing output.
lay_out "$examples/buch.mvt"
cd "$work/windows"
same_file=$(printf '\n %%%%  Quelle und Ziel d"urfen nicht identisch sein.\n')
full=$(windows_name buch.mvt) || fail "winepath gave no name for buch.mvt"
ln buch.mvt hard.phy
for other in BUCH.MVT '.\buch.mvt' "$full" hard.phy; do
    windows_kalmunex same.out buch.mvt "$other"
    [ "$(cat same.out)" = "$same_file" ] || fail "buch.mvt and $other were not one file: $(cat same.out)"
    cmp -s buch.mvt "$examples/buch.mvt" || fail "buch.mvt changed with $other"
done
cp buch.mvt 'Bücher.mvt'
windows_kalmunex unicode.out -K 'Bücher.mvt' 'Bücher.phy'
[ "$status" -eq 0 ] || fail "Bücher.mvt: $(cat unicode.out)"
grep -q 'Ausgabe in "Bücher.phy"' unicode.out || fail "the name was not shown as UTF-8: $(cat unicode.out)"
"$linux" -K buch.mvt linux.phy >/dev/null
cmp -s 'Bücher.phy' linux.phy || fail "Bücher.phy differs from the Linux build's output"
printf 'alt\n' >locked.phy
chmod a-w locked.phy
windows_kalmunex locked.out buch.mvt locked.phy
[ "$status" -eq 1 ] || fail "a read-only output: status $status"
grep -q 'Betriebsystem verhindert Ausgabe in "locked.phy"' locked.out || fail "a read-only output: $(cat locked.out)"
[ "$(cat locked.phy)" = alt ] || fail "the read-only output changed"
# NUL, the device, is written in place.
windows_kalmunex nul.out buch.mvt NUL
[ "$(tail -n 1 nul.out)" = ' %%    Ausgabe in "NUL".' ] || fail "NUL as output: $(cat nul.out)"
printf 'alt\n' >kept.phy
windows_kalmunex kept.out missing.mvt kept.phy
grep -q '"missing.mvt" kann nicht gelesen werden' kept.out || fail "a missing input: $(cat kept.out)"
[ "$(cat kept.phy)" = alt ] || fail "a failed run changed the output"
leftovers=$(new_files .)
[ -z "$leftovers" ] || fail "new files were left: $leftovers"

# The message edges as on Linux: a name longer than a folder takes, and CON
# without a console (there is none here), are refused before anything is
# read.
lay_out "$examples/buch.mvt"
same_run buch.mvt "$(printf 'a%.0s' $(seq 256))"
cd "$work/windows"
refused_con=$(printf '\n %%%%  Betriebsystem verhindert Ausgabe in "con".\n %%%%  Gegebenenfalls Schutz gegen "Uberschreiben entfernen.')
windows_kalmunex con.out buch.mvt con </dev/null
[ "$(cat con.out)" = "$refused_con" ] || fail "con without a console: $(cat con.out)"

# An output that is a symbolic link: its target is replaced, in its own
# folder, and the link stays.
mkdir sub
printf 'alt\n' >sub/target.phy
ln -s sub/target.phy link.phy
windows_kalmunex link.out buch.mvt link.phy
[ "$status" -eq 0 ] || fail "a link as output: status $status: $(cat link.out)"
if [ ! -L link.phy ] || [ "$(readlink link.phy)" != sub/target.phy ]; then fail "the link did not stay"; fi
"$linux" buch.mvt linux.phy >/dev/null
cmp -s sub/target.phy linux.phy || fail "the link's target was not replaced"
leftovers=$(new_files . sub)
[ -z "$leftovers" ] || fail "new files were left: $leftovers"

# What Windows does to a file that another program holds: concurrent runs
# on one output all succeed, one whole text is left, and nothing else; so
# with an indexer that opens every file it sees, the new ones first.
cd "$work"
rm -rf runs && mkdir runs && cd runs
cp "$work/inputs/typical.mvt" in.mvt
"$linux" in.mvt wanted.phy >/dev/null
printf 'alt\n' >out.phy
x86_64-w64-mingw32-g++-posix -static -O2 -o helper.exe "$source_dir/tests/windows/helper.cpp"
concurrent_runs() {
    runs=
    for i in $(seq "$1"); do
        (status=0 && "$wine" "$exe" in.mvt out.phy >"run$i.out" 2>&1 || status=$?
            echo "$status" >"run$i.status") &
        runs="$runs $!"
    done
    # shellcheck disable=SC2086 # one word for each run
    wait $runs
    statuses=$(cat run*.status | sort | uniq -c | tr -s ' ')
    for status_file in $(grep -L '^0$' run*.status); do
        # Wine's own loader now and then fails as the process ends (status
        # 127), once kalmunex is done: not kalmunex's.
        output=${status_file%.status}.out
        if [ "$(cat "$status_file")" = 127 ] && grep -q '^Inconsistency detected by ld.so' "$output" &&
            ! grep -q 'Schreibfehler\|Betriebsystem\|Quelle' "$output"; then
            continue
        fi
        # A Wine start that fails before printing anything is Wine's too:
        # kalmunex says why whenever it fails.
        [ -s "$output" ] || continue
        fail "$1 concurrent runs$2: statuses $statuses: $(tail -n 2 "$output")"
    done
    cmp -s out.phy wanted.phy || fail "$1 concurrent runs$2 left a damaged output"
    [ -z "$(new_files .)" ] || fail "$1 concurrent runs$2 left new files"
    rm -f run*.out run*.status
}
concurrent_runs 100 ""
"$wine" helper.exe hold 6 &
holder=$!
concurrent_runs 30 " beside an indexer"
for i in 1 2 3 4 5 6 7 8 9 10; do
    windows_kalmunex run.out in.mvt out.phy
    [ "$status" -eq 0 ] || fail "beside an indexer: $(cat run.out run.out.err)"
done
wait "$holder"

# Where ReplaceFileW stops half way, or a call meets a file held by another
# program, as the test build's stand-ins make them (see windows_faults.h):
# the new text is put in place, or the old one is kept, and never is the
# only copy of either removed.  Each case: the faults, the status, what
# out.phy holds (new, old or nothing), and the .kalmunex- files left.
faults_log=$(mktemp)
if ! (cd "$source_dir" && cmake --preset windows-faults && cmake --build --preset windows-faults) >"$faults_log" 2>&1; then
    fail "the Windows build with faults: $(tail -n 20 "$faults_log")"
fi
rm -f "$faults_log"
faulty=$source_dir/build/windows-faults/kalmunex.exe
incomplete=' %%  Schreibfehler: Ausgabe in "out.phy" ist unvollst"andig.'
while IFS='|' read -r faults wanted_status wanted_text wanted_left; do
    rm -f out.phy .kalmunex-*
    printf 'alt\n' >out.phy
    status=0
    KALMUNEX_WINDOWS_FAULTS=$faults "$wine" "$faulty" in.mvt out.phy >run.out 2>&1 || status=$?
    [ "$status" -eq "$wanted_status" ] || fail "$faults: status $status: $(cat run.out)"
    if [ "$status" -ne 0 ]; then
        [ "$(tail -n 1 run.out)" = "$incomplete" ] || fail "$faults: $(cat run.out)"
    fi
    case $wanted_text in
        new) cmp -s out.phy wanted.phy || fail "$faults: out.phy is not the new text" ;;
        old) [ "$(cat out.phy)" = alt ] || fail "$faults: out.phy is not the old text" ;;
        none) [ ! -e out.phy ] || fail "$faults: out.phy is there" ;;
    esac
    left=$(new_files .)
    case $wanted_left in
        none) [ -z "$left" ] || fail "$faults: left $left" ;;
        both)
            [ "$(echo "$left" | wc -l)" -eq 2 ] || fail "$faults: left $left"
            texts=$(for name in $left; do if cmp -s "$name" wanted.phy; then echo new; else cat "$name"; fi; done | sort | tr '\n' ' ')
            [ "$texts" = "alt new " ] || fail "$faults: the files left hold $texts"
            ;;
    esac
done <<'CASES'
|0|new|none
replace:1176|0|new|none
replace:1177|0|new|none
replace:1177 move:32:3|0|new|none
replace:1177 move:32:*|1|old|none
replace:1176 move:32:*|1|old|none
replace:1177 move:32:* restore:32:*|1|none|both
replace:32:5 replace:33:5 replace:5:5|0|new|none
replace:2:5|0|new|none
replace:1175:3|0|new|none
replace:32:*|1|old|none
replace:5:*|1|old|none
delete:32:3|0|new|none
CASES

# A folder that takes no new file (root may write any, so the test build's
# stand-in refuses the new file): an existing output is written in place,
# a missing one refused before anything is read, as on Linux.
printf 'alt\n' >out.phy
before=$(stat -c %i out.phy)
KALMUNEX_WINDOWS_FAULTS="create:5:*" "$wine" "$faulty" in.mvt out.phy >run.out 2>&1 || fail "in place: $(cat run.out)"
cmp -s out.phy wanted.phy || fail "in place: out.phy is not the new text"
[ "$(stat -c %i out.phy)" = "$before" ] || fail "in place: out.phy was replaced"
status=0
KALMUNEX_WINDOWS_FAULTS="create:5:*" "$wine" "$faulty" in.mvt new.phy >run.out 2>&1 || status=$?
refused_new=$(printf '\n %%%%  Betriebsystem verhindert Ausgabe in "new.phy".\n %%%%  Gegebenenfalls Schutz gegen "Uberschreiben entfernen.')
if [ "$status" -ne 1 ] || [ "$(cat run.out)" != "$refused_new" ]; then
    fail "a new output in a folder that takes none: status $status: $(cat run.out)"
fi
if [ -n "$(new_files .)" ] || [ -e new.phy ]; then fail "a folder that takes no new file: $(new_files .)"; fi

# Ended while the new file is written: it is removed with the process,
# however the process ends, and the output is the old text.
python3 -c 'import sys; sys.stdout.writelines("Eintrag %d%s\n" % (9999 - i, "q" * 20000) for i in range(4000))' >big.mvt
for how in kill break; do
    printf 'alt\n' >out.phy
    result=$("$wine" helper.exe interrupt "$how" "$exe" big.mvt out.phy </dev/null | tr -d '\r')
    case $result in
        *"cannot send: "*)
            echo "skipped: Ctrl+$how (Wine's GenerateConsoleCtrlEvent fails: error $(echo "$result" | sed -n 's/^cannot send: //p'))"
            ;;
        *seen*) [ "$(cat out.phy)" = alt ] || fail "$how: out.phy changed: $result" ;;
        *) fail "$how: the new file was never seen: $result" ;;
    esac
    left=$(new_files .)
    [ -z "$left" ] || fail "$how: left $left"
done
# Wine hands a SIGINT of its process to the console control handlers as
# Ctrl+C; a hang-up or a termination ends the process.
for signal_name in INT HUP TERM; do
    printf 'alt\n' >out.phy
    "$wine" "$exe" big.mvt out.phy >/dev/null 2>&1 &
    run=$!
    tries=0
    until [ -n "$(new_files .)" ] || [ "$tries" -ge 1000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    [ -n "$(new_files .)" ] || fail "SIG$signal_name: the new file was never seen"
    sleep 0.02
    kill -"$signal_name" "$run"
    { wait "$run"; } 2>/dev/null || true
    [ "$(cat out.phy)" = alt ] || fail "SIG$signal_name: out.phy changed"
    left=$(new_files .)
    [ -z "$left" ] || fail "SIG$signal_name: left $left"
done

# The zip: one folder with the program, the rules, the style, the example
# documents, the README, the licence and the manuals (HTML and PDF); every
# text in it with CR LF line ends.
cd "$source_dir/build/windows"
rm -f kalmunex-*-win64.zip
cpack >"$work/cpack.out" 2>&1 || fail "cpack: $(cat "$work/cpack.out")"
zip=$(ls "$PWD"/kalmunex-*-win64.zip)
folder=$(basename "$zip" .zip)
manual_pdf=
if command -v pdflatex >/dev/null 2>&1; then manual_pdf="kalmunex.pdf\n"; fi
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[ "$listing" = "$(printf "LICENSE\nREADME.md\nbuch-register.tex\nbuch-utf8.tex\nbuch.mvt\nbuch.tex\nkalm2e.cmd\nkalm2e.html\nkalmunex.exe\nkalmunex.html\nkalmunex.ist\nkalmunex.latexmkrc\n${manual_pdf}kalmunex.sty" | sed "s|^|$folder/|")" ] ||
    fail "the zip holds: $listing"
python3 - "$zip" <<'PY' || fail "the zip's texts are not all CR LF"
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
for name in archive.namelist():
    if name.endswith((".exe", ".pdf")):
        continue
    text = archive.read(name)
    ends, crlf = text.count(b"\n"), text.count(b"\r\n")
    if ends == 0 or ends != crlf:
        sys.exit(f"{name}: {crlf} CR LF in {ends} line ends")
PY
# Unpacked where a user might put it: a blank and an umlaut in the name.
unpacked="$work/Programme für TeX"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip") || fail "unpacking $zip"

# kalm2e.cmd under Wine's cmd, with a stand-in for the programs it runs.
# Wine's findstr prints nothing, so what makeindex is given is not checked
# here; nor can a batch file stand in, since a pipe into one ends the
# calling batch file under Wine.
echo "skipped: the lines kalm2e.cmd gives makeindex (Wine's findstr prints nothing)"
lay_out "$examples/buch.mvt"
cd "$work/windows"
x86_64-w64-mingw32-g++-posix -static -O2 -o stub.exe "$source_dir/tests/windows/stub.cpp"
printf 'x\n' >buch.tex
cp buch.mvt my.book.mvt
cp buch.mvt ./-neg.mvt
# Runs the unpacked kalm2e.cmd, by its path, in this folder of documents
# (which has no kalmunex.exe), with the stand-ins; its status, and the calls
# it made.  Every run of kalm2e.cmd makes a call or says something naming
# kalm2e; a run that does neither failed in Wine before the batch file ran
# (seen as nothing printed, or as Wine's own message), and is run again.
kalm2e_cmd=$(windows_name "$unpacked/$folder/kalm2e.cmd") || fail "winepath gave no name for kalm2e.cmd"
chain() {
    for attempt in 1 2 3; do
        rm -f calls.txt
        status=0
        "$wine" cmd /c "$kalm2e_cmd" "$@" >chain.out 2>chain.err || status=$?
        if [ "$attempt" -eq 3 ] || [ -f calls.txt ] || grep -q kalm2e chain.out chain.err; then break; fi
        echo "kalm2e.cmd $*: no call made and nothing from kalm2e (status $status: $(cat chain.out chain.err | tr -d '\r' | head -c 200)), as when Wine fails to start; once more"
    done
    calls=
    if [ -f calls.txt ]; then calls=$(tr -d '\r' <calls.txt); fi
    printed=$(cat chain.out chain.err | tr -d '\r' | head -c 400)
}
export MAKEINDEX="stub.exe makeindex" LATEX="stub.exe latex"
# Without KALMUNEX it runs the kalmunex.exe beside it.
chain -k buch
[ "$status" -eq 0 ] || fail "kalm2e.cmd -k buch: status $status: $(cat chain.out chain.err)"
[ "$calls" = "$(printf 'makeindex -o buch.ind -t buch.ilg\nlatex buch')" ] || fail "kalm2e.cmd -k buch: $calls; printed $printed"
"$linux" -K buch.mvt linux.phy >/dev/null
cmp -s buch.phy linux.phy || fail "kalm2e.cmd -k buch: buch.phy differs from the Linux build's"
export KALMUNEX="stub.exe kalmunex"
chain -U -D my.book.tex
# Under -d the index entries are ranked first, and typeset with the style
# beside kalm2e.cmd, in the unpacked folder.
[ "$(printf '%s\n' "$calls" | LC_ALL=C sed 's/-s .*\\kalmunex\.ist /-s kalmunex.ist /')" = "$(printf 'kalmunex -u -d my.book.mvt my.book.phy\nkalmunex -i my.book.mvt my.book.kix\nmakeindex -s kalmunex.ist -o my.book.ind -t my.book.ilg my.book.kix')" ] ||
    fail "kalm2e.cmd -U -D my.book.tex: $calls; printed $printed"
chain buch.mvt
[ "$status" -eq 0 ] && [ "$calls" = "$(printf 'kalmunex buch.mvt buch.phy\nmakeindex -o buch.ind -t buch.ilg\nlatex buch')" ] ||
    fail "kalm2e.cmd buch.mvt: status $status, $calls; printed $printed"
chain -- -neg
[ "$(echo "$calls" | head -n 1)" = 'kalmunex .\-neg.mvt .\-neg.phy' ] || fail "kalm2e.cmd -- -neg: status $status, calls $calls, printed $printed"
KALMUNEX="stub.exe fail" chain -K buch
[ "$status" -eq 3 ] && [ "$calls" = "fail -K buch.mvt buch.phy" ] ||
    fail "kalm2e.cmd went on after a failed kalmunex: status $status, $calls; printed $printed"
LATEX="stub.exe fail" chain buch
[ "$status" -eq 3 ] && [ "$calls" = "$(printf 'kalmunex buch.mvt buch.phy\nmakeindex -o buch.ind -t buch.ilg\nfail buch')" ] ||
    fail "kalm2e.cmd after a failed LaTeX run: status $status, $calls; printed $printed"
for call in "2:" "2:-x buch" "2:buch other" "1:nosuchdoc" "0:--help"; do
    wanted=${call%%:*}
    # shellcheck disable=SC2086 # the arguments are split on purpose
    chain ${call#*:}
    [ "$status" -eq "$wanted" ] || fail "kalm2e.cmd ${call#*:}: status $status, not $wanted; printed $printed"
done
grep -q '^usage: kalm2e' chain.out || fail "kalm2e.cmd --help printed no usage"

echo "kalmunex.exe under Wine wrote what the Linux build writes"
