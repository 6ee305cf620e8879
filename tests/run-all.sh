#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: a bounded run of each fuzz target, the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the suite in
# an optimised build with the asserts on, the suite in the warnings-as-errors
# build with them off, as kalmunex ships (LaTeX chain, manuals, packages
# included), the runs of the binary with the portable output, and the Windows
# build under Wine.  The fuzz targets, the sanitizers and the portable output
# run with the asserts on too.
# First installs, with apt-get, whatever of it a Debian machine lacks.
#
# KALMUNEX_FUZZ_SECONDS sets each fuzz target's time (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    mandoc texlive-latex-base texlive-binaries latexmk texlive-lang-german poppler-utils
    unicode-data dpkg-dev python3 time g++-mingw-w64-x86-64-posix wine64)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]} > 0)); then
    echo "installing what the tests need: ${missing[*]}"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

fuzz/run.sh "${KALMUNEX_FUZZ_SECONDS:-60}"
cmake --workflow --preset sanitize
cmake --workflow --preset asserts
cmake --workflow --preset ci
# The runs of the binary once more, with the output replaced the way other
# systems than Linux replace it; and kalmunex.exe under Wine beside the
# Linux build.
cmake --workflow --preset portable
tests/windows/windows_test.sh "$PWD/build/ci/kalmunex" "$PWD"
