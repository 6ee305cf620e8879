#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's first quick-start command, as written, in a fresh copy of the
# sources, with the test frameworks and Ninja hidden: it must build kalmunex
# and sort the shipped example with a compiler and CMake alone.
# Usage: quick_start_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    exit 1
}

command=$(sed -n '/^## Quick start/,/^## /p' "$source_dir/README.md" | grep -m 1 '^cmake --preset default')
[ -n "$command" ] || fail "no first command in the README's quick start"

mkdir "$work/copy"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$work/copy")
else
    (cd "$source_dir" && tar --exclude=./build -cf - .) | (cd "$work/copy" && tar -xf -)
fi

mkdir "$work/shim"
real_cmake=$(command -v cmake)
cat >"$work/shim/cmake" <<SHIM
#!/bin/sh
case "\$1" in
    --preset) exec "$real_cmake" "\$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \\
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON ;;
    *) exec "$real_cmake" "\$@" ;;
esac
SHIM
printf '#!/bin/sh\necho "ninja is hidden" >&2\nexit 1\n' >"$work/shim/ninja"
chmod +x "$work/shim/cmake" "$work/shim/ninja"

cd "$work/copy"
PATH=$work/shim:$PATH sh -c "$command" >"$work/out.txt" 2>&1 || fail "$command: $(tail -n 20 "$work/out.txt")"
grep -q '^{\\Ikillname{}}{Faust}{1808}$' "$work/out.txt" || fail "no sorted example: $(tail -n 20 "$work/out.txt")"
echo "the first command works with a compiler and CMake alone"
