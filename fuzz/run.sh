#!/usr/bin/env bash
# Builds the fuzz targets and runs each from its seed corpus for a bounded
# time (seconds, default 60).  A crash or a failed check fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in compare_lines whole_run sort rank reading explain; do
    mkdir -p "$work/$target"
    echo "fuzzing $target for $seconds s"
    build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -max_len=2048 -dict=fuzz/german.dict \
        -artifact_prefix="$work/" -print_final_stats=1 \
        "$work/$target" "fuzz/corpus/$target" 2>"$work/$target.log" ||
        { tail -n 40 "$work/$target.log"; exit 1; }
    grep -E '^Done|stat::number_of_executed_units' "$work/$target.log"
done
