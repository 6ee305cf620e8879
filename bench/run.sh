#!/usr/bin/env bash
# Whole-process benchmark: builds the release preset, writes the inputs from a
# fixed seed and times kalmunex beside sort and cat on them; then runs the
# micro-benchmarks.  Usage: bench/run.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-30}

cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
kalmunex=$PWD/build/release/kalmunex

inputs=$(mktemp -d)
trap 'rm -rf "$inputs"' EXIT
python3 bench/make_inputs.py "$inputs"
# The sorted inputs are kalmunex's own output on the typical one.
"$kalmunex" "$inputs/typical.mvt" "$inputs/sorted.mvt" >/dev/null
tac "$inputs/sorted.mvt" >"$inputs/reverse.mvt"

python3 bench/compare_tools.py "$kalmunex" "$inputs" "$rounds"
echo
build/release/bench/collate_bench --benchmark_min_time=0.2
