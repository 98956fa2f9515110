#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors (the benchmarks are compiled too) and the
# Release build of the libraries and programs with warnings as errors, and runs
# every test (windows offscreen), runs the video tests again under load (scripts/stress.sh), then
# runs each fuzz target for a short time (FUZZ_SECONDS, 30 by default; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/check-format.sh
./scripts/check-guide-links.sh
cmake --preset asan >/dev/null
cmake --build --preset asan
# The optimiser warns of things the Debug build does not see.
cmake --preset release-werror >/dev/null
cmake --build --preset release-werror
export QT_QPA_PLATFORM=offscreen
ctest --preset asan "$@"
# What a picture is named must not depend on the machine's load: the player, kept-picture and
# coding-with-video tests once more while busy processes hold every core.
if [ $# -eq 0 ]; then
  ./scripts/stress.sh ctest --preset asan -R '^(Player|Video/|PictureDecoder|CodingVideo)'
fi
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
