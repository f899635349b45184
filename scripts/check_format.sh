#!/usr/bin/env bash
# Fails naming every tracked C and C++ source that clang-format (with the tree's .clang-format)
# would change; `clang-format -i <file>` puts one right.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "check_format: not a git checkout, format check skipped" >&2
    exit 0
fi
report=$(git ls-files -z -- '*.h' '*.cpp' '*.c' |
         xargs -0 -r -P "$(nproc)" -n 64 clang-format --dry-run --Werror 2>&1 || true)
bad=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
if [[ -n "$bad" ]]; then
    echo "Not formatted as .clang-format says (clang-format -i puts each right):" >&2
    echo "$bad" >&2
    exit 1
fi
if [[ -n "$report" ]]; then
    echo "$report" >&2
    exit 1
fi
