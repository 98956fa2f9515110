#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors (the benchmarks are compiled too), and runs
# every test (windows offscreen), then runs each fuzz target for a short time (FUZZ_SECONDS, 30 by
# default; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/check-format.sh
./scripts/check-guide-links.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
export QT_QPA_PLATFORM=offscreen
ctest --preset asan "$@"
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
