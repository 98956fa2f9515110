#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the project's
# .clang-format; `scripts/check-format.sh --fix` reformats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Some sources are not formatted as .clang-format says; run scripts/check-format.sh --fix" >&2
  exit 1
fi
