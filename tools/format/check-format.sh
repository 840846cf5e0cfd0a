#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is formatted as .clang-format says.
# With --fix, formats them in place instead. Prints the files that differ and exits 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=(--dry-run --Werror)
[ "${1:-}" = --fix ] && mode=(-i)
git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
  xargs -0 -P "$(nproc)" -n 40 clang-format "${mode[@]}"
