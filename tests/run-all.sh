#!/usr/bin/env bash
# Builds and runs every test: a bounded run of each fuzz target, the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the suite
# in the warnings-as-errors build.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz/run.sh "${KALMUNEX_FUZZ_SECONDS:-60}"
cmake --workflow --preset sanitize
cmake --workflow --preset ci
