#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual pages must pass mandoc's lint at every level, the pages they
# refer to included.  Usage: manual_lint.sh PAGE...
set -eu
missing=
command -v mandoc >/dev/null 2>&1 || missing=mandoc
for page in makeindex latexmk kpsewhich; do
    [ -e /usr/share/man/man1/$page.1.gz ] || [ -e /usr/share/man/man1/$page.1 ] || missing="$missing $page(1)"
done
if [ -n "$missing" ]; then
    [ "${CI:-}" = true ] && { echo "missing: $missing"; exit 1; }
    echo "skipped: no $missing"
    exit 77
fi
# A manual path of these pages and the ones they refer to, so that the
# references are checked against it and not against the system's index.
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
mkdir "$pages/man1"
cp "$@" "$pages/man1/"
cp /usr/share/man/man1/makeindex.1* /usr/share/man/man1/latexmk.1* /usr/share/man/man1/kpsewhich.1* "$pages/man1/"
makewhatis "$pages"
MANPATH=$pages mandoc -T lint -W style "$@"
