#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors (the benchmarks are compiled too) and the
# Release build with warnings as errors, and runs every test (windows offscreen), runs the video
# tests again under load (scripts/stress.sh), runs the video tests of the Release build with
# glibc's heap checks, quiet and under load, then the Release program itself in real windows, and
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
video='^(Player|Video/|Decoder\.|PictureDecoder|CodingVideo|EveryFormat/PictureGuards|PictureMemory)'
if [ $# -eq 0 ]; then
  ./scripts/stress.sh ctest --preset asan -R "$video"
  # The build users run: AddressSanitizer never sees FFmpeg's vector code write past our
  # buffers, glibc's heap checks in the Release build do.
  ./scripts/heapcheck.sh ctest --preset release -R "$video"
  ./scripts/stress.sh ./scripts/heapcheck.sh ctest --preset release -R "$video"
  # The Release program itself in real windows with a window manager, at the first-run layout of
  # two screens and at the picture widths that once damaged the heap (it brings its heap checks).
  for size in 1280x800 1600x1000; do
    tests/desktop/run.sh "$size" --program build/release-werror/src/zukascope
  done
fi
if [ "${FUZZ_SECONDS:-30}" != 0 ]; then
  ./scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
fi
