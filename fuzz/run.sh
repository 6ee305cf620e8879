#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the fuzz targets and runs each from its seed corpus for a bounded
# time (seconds, default 60).  A crash or a failed check fails the script and
# keeps the input that caused it, and the target's log, in
# build/fuzz/findings/TARGET/; the script names the file, and
# build/fuzz/fuzz/TARGET_fuzz FILE runs that input again.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz
cmake --build --preset fuzz

findings=$PWD/build/fuzz/findings
work=$(mktemp -d)  # the inputs that the runs add to the corpora
trap 'rm -rf "$work"' EXIT
for target in compare_lines whole_run sort rank reading explain index; do
    mkdir -p "$work/$target" "$findings/$target"
    log=$findings/$target/fuzz.log
    echo "fuzzing $target for $seconds s"
    build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -max_len=2048 -dict=fuzz/german.dict \
        -artifact_prefix="$findings/$target/" -print_final_stats=1 \
        "$work/$target" "fuzz/corpus/$target" 2>"$log" || {
        tail -n 40 "$log"
        kept=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log")
        echo "$target failed; its log: $log"
        [ -z "$kept" ] || echo "the input is kept: $kept; to run it again: build/fuzz/fuzz/${target}_fuzz $kept"
        exit 1
    }
    grep -E '^Done|stat::number_of_executed_units' "$log"
done
