#!/bin/sh
# Makes the Debian package and the source tarball from a build tree, unpacks
# the package and runs what it holds on the shipped example.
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
for file in bin/kalmunex bin/kalm2e share/man/man1/kalmunex.1.gz share/man/man1/kalm2e.1.gz \
    share/kalmunex/kalmunex.latexmkrc; do
    [ -f "$usr/$file" ] || fail "not in the package: $file"
done
# Nothing beyond the C library: the C++ runtime is linked in.
needed=$(readelf -d "$usr/bin/kalmunex" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
case $needed in
    "libc.so.6 " | "libc.so.6 libm.so.6 " | "ld-linux-x86-64.so.2 libc.so.6 " | "ld-linux-x86-64.so.2 libc.so.6 libm.so.6 ") ;;
    *) fail "kalmunex needs: $needed" ;;
esac
gzip -dc "$usr/share/man/man1/kalmunex.1.gz" | grep -q '/usr/share/kalmunex/kalmunex.latexmkrc' ||
    fail "the packaged manual does not name the packaged rule file"
grep -q "do '/usr/share/kalmunex/kalmunex.latexmkrc'" "$usr/share/kalmunex/kalmunex.latexmkrc" ||
    fail "the packaged rule file does not name where it is"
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
