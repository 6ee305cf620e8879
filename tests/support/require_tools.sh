# SPDX-License-Identifier: MIT
# Sourced by a test script: require_tools TOOL... exits 77 (skipped) when a
# tool is missing, and fails in CI, which installs every one of them.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            [ "${CI:-}" = true ] && { echo "missing: $tool"; exit 1; }
            echo "skipped: no $tool"
            exit 77
        fi
    done
}
