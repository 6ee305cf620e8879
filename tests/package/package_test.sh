#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the Debian package and the source tarball from a build tree, unpacks
# the package and runs what it holds on the shipped example; where LaTeX is,
# builds the example book from the package's TeX tree, found through the
# file name database that installing the package refreshes; and in CI, on a
# machine of its own, installs the package for real and builds the book.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -eu
build_dir=$1
source_dir=$2
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && { echo "missing: dpkg-deb or dpkg-shlibdeps"; exit 1; }
    echo "skipped: no dpkg-deb or dpkg-shlibdeps"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

cd "$build_dir"
cpack -G DEB -B "$work/packages" >"$work/cpack.out" 2>&1 || fail "cpack: $(cat "$work/cpack.out")"
deb=$(ls "$work"/packages/*.deb)
case $(dpkg-deb -f "$deb" Depends) in
    "libc6 (>= "*")") ;;
    *) fail "Depends: $(dpkg-deb -f "$deb" Depends)" ;;
esac
[ "$(dpkg-deb -f "$deb" Recommends)" = "texlive-latex-base, texlive-binaries" ] ||
    fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
texmf=$usr/share/texmf
for file in bin/kalmunex bin/kalm2e share/man/man1/kalmunex.1.gz share/man/man1/kalm2e.1.gz \
    share/texmf/scripts/kalmunex/kalmunex.latexmkrc share/texmf/tex/latex/kalmunex/kalmunex.sty \
    share/texmf/makeindex/kalmunex/kalmunex.ist \
    share/doc/kalmunex/LICENSE share/doc/kalmunex/copyright share/doc/kalmunex/examples/buch.tex; do
    [ -f "$usr/$file" ] || fail "not in the package: $file"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$usr/share/doc/kalmunex/copyright" || fail "the copyright file is not in Debian's format"
# Nothing beyond the C library: the C++ runtime is linked in.
needed=$(readelf -d "$usr/bin/kalmunex" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
    "libc.so.6 " | "libc.so.6 libm.so.6 " | "ld-linux-x86-64.so.2 libc.so.6 " | "ld-linux-x86-64.so.2 libc.so.6 libm.so.6 ") ;;
    *) fail "kalmunex needs: $needed" ;;
esac
gzip -dc "$usr/share/man/man1/kalmunex.1.gz" | grep -q '/usr/share/texmf/scripts/kalmunex/kalmunex.latexmkrc' ||
    fail "the packaged manual does not name the packaged rule file"
if command -v pdflatex >/dev/null 2>&1; then
    [ -f "$texmf/doc/latex/kalmunex/kalmunex.pdf" ] || fail "not in the package: the manual kalmunex.pdf"
fi
# Installing and removing the package must wake tex-common's file trigger,
# which refreshes the file name database: every file of the package's TeX
# tree lies under a folder that tex-common watches.
watched=/var/lib/dpkg/info/tex-common.triggers
if [ -f "$watched" ]; then
    dpkg-deb -c "$deb" | sed -n 's|.* \./\(usr/share/texmf/.*[^/]\)$|/\1|p' >"$work/texmf.files"
    [ -s "$work/texmf.files" ] || fail "the package has no files under /usr/share/texmf"
    while IFS= read -r file; do
        under=false
        for folder in $(sed -n 's|^interest-noawait \(/.*\)|\1|p' "$watched"); do
            case $file in "$folder"/*) under=true ;; esac
        done
        $under || fail "$file is in no folder whose changes tex-common answers"
    done <"$work/texmf.files"
fi
readelf -S "$usr/bin/kalmunex" | grep -q '\.symtab' && fail "the packaged kalmunex is not stripped"
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1 || fail "lintian: $(cat "$work/lintian.out")"
fi

cd "$work"
cp "$source_dir/examples/buch.mvt" .
"$usr/bin/kalmunex" -K buch.mvt buch.phy >/dev/null || fail "the packaged kalmunex failed"
grep -q '^{\\Ikillname{}}{Faust}{1808}$' buch.phy || fail "buch.phy: $(cat buch.phy)"
rm buch.phy
KALMUNEX=$usr/bin/kalmunex MAKEINDEX=true LATEX=true "$usr/bin/kalm2e" -K buch >/dev/null ||
    fail "the packaged kalm2e failed"
grep -q '^{\\Ikillname{}}{Faust}{1808}$' buch.phy || fail "kalm2e: buch.phy: $(cat buch.phy)"

# /usr/share/texmf is searched only through its file name database (ls-R):
# the unpacked tree stands in for it, its database read with the system's.
if command -v mktexlsr >/dev/null 2>&1; then
    TEXMFDBS="$texmf:$(kpsewhich -var-value TEXMFDBS)"
    export TEXMFDBS
    [ -z "$(TEXMFHOME="!!$texmf" kpsewhich kalmunex.sty)" ] || fail "the style was found without a file name database"
    mktexlsr "$texmf" >/dev/null 2>&1 || fail "mktexlsr on the package's tree"
fi
status=0
sh "$source_dir/tests/latex/installed_book.sh" "!!$texmf" "$usr/bin" "$usr/share/doc/kalmunex/examples/buch.tex" ||
    status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"

# On a CI machine of its own (root, no kalmunex installed), the package is
# installed for real: tex-common's trigger refreshes the file name
# database, so TeX finds the style in /usr/share/texmf and the book builds.
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && [ -f "$watched" ] &&
    ! dpkg-query -W -f='${Status}' kalmunex 2>/dev/null | grep -q installed; then
    trap 'dpkg -r kalmunex >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.out")"
    unset TEXMFDBS
    [ "$(kpsewhich kalmunex.sty)" = /usr/share/texmf/tex/latex/kalmunex/kalmunex.sty ] ||
        fail "after dpkg -i, kpsewhich kalmunex.sty: '$(kpsewhich kalmunex.sty)'"
    sh "$source_dir/tests/latex/installed_book.sh" "!!/usr/share/texmf" /usr/bin \
        /usr/share/doc/kalmunex/examples/buch.tex || fail "the book from the installed package"
    dpkg -r kalmunex >"$work/dpkg.out" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.out")"
    [ ! -e /usr/share/texmf/tex/latex/kalmunex ] || fail "dpkg -r left the style's folder"
fi

cd "$build_dir"
cpack --config CPackSourceConfig.cmake -B "$work/source" >"$work/cpack.out" 2>&1 ||
    fail "cpack source: $(cat "$work/cpack.out")"
listing=$(tar -tzf "$work"/source/*.tar.gz)
! echo "$listing" | grep -q -e '/build/' -e '/\.git/' || fail "the source tarball holds build or git files"
# It unpacks to one folder, in which the README's first command works.
[ "$(echo "$listing" | cut -d/ -f1 | sort -u)" = "kalmunex-1.3-Source" ] ||
    fail "the source tarball is not one folder: $(echo "$listing" | cut -d/ -f1 | sort -u)"
mkdir "$work/unpacked"
tar -xzf "$work"/source/*.tar.gz -C "$work/unpacked"
first=$(sed -n '/^## Quick start/,/^## /p' "$source_dir/README.md" | grep -m 1 '^cmake --preset default')
(cd "$work/unpacked/kalmunex-1.3-Source" && sh -c "$first") >"$work/first.out" 2>&1 ||
    fail "the README's first command in the unpacked tarball: $(tail -n 20 "$work/first.out")"
grep -q '^{\\Ikillname{}}{Faust}{1808}$' "$work/first.out" || fail "the tarball's build sorted nothing"
echo "packages made and run"
exit "$status"
