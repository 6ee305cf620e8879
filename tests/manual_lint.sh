#!/bin/sh
# The manual page must render without a warning.  Usage: manual_lint.sh PAGE
set -eu
if ! command -v mandoc >/dev/null 2>&1; then
    [ "${CI:-}" = true ] && { echo "missing: mandoc"; exit 1; }
    echo "skipped: no mandoc"
    exit 77
fi
mandoc -T lint -W warning "$1"
