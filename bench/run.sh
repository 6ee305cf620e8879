#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process benchmark: builds the release preset, writes the inputs from a
# fixed seed and times kalmunex beside sort and cat on them, and on inputs of
# 30 to 300 MB against typical-shaped ones of the same size; then runs the
# micro-benchmarks.  Needs python3, GNU time and Google Benchmark, and about
# 800 MB in the temporary folder.
#
#   bench/run.sh [ROUNDS [LARGE_ROUNDS]]    (default 40 and 5; 0 large rounds
#                                            leaves the large inputs out)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-40}
large_rounds=${2:-5}

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
kalmunex=$PWD/build/release/kalmunex

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
large=
[ "$large_rounds" -gt 0 ] && large=--large
python3 bench/make_inputs.py "$inputs" $large
# The sorted input is kalmunex's own output on the typical one.
"$kalmunex" "$inputs/typical.mvt" "$inputs/sorted.mvt" >/dev/null
tac "$inputs/sorted.mvt" >"$inputs/reverse.mvt"

python3 bench/compare_tools.py "$kalmunex" "$inputs" "$rounds" "$large_rounds"
echo
build/release/bench/collate_bench --benchmark_min_time=0.2
