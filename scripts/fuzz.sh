#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for the given time, one after another, at idle priority.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: taskdoc biomech settings records zukatool
#                                             (default: all)
#   FUZZ_RUNS=N scripts/fuzz.sh 0 taskdoc     stops after N executions instead of a time
# The working corpus grows in build/fuzz/corpus/<target> (seeded from tests/fuzz/corpus); an
# input that crashes, leaks, hangs or runs out of memory is written to build/fuzz/artifacts/ and
# the script fails, after running the input once more with full allocation stacks for the log.
# The runs themselves keep no allocation stacks and a smaller quarantine: recording a stack for
# every allocation took a quarter of the time and most of the memory of a long run.
# They run at idle priority, so on a busy machine they may wait for a core for many seconds: the
# time an input may take before it counts as a hang is wall time, and set long (120 s) for that.
# Minimise a found input with:
#   build/fuzz/tests/fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 <input>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(taskdoc biomech settings records zukatool)

cmake --preset fuzz >/dev/null
flock /tmp/zuka-build.lock cmake --build --preset fuzz

mkdir -p build/fuzz/artifacts
status=0
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  args=(-dict="tests/fuzz/$t.dict" -timeout=120 -rss_limit_mb=2048 -max_len=16384
        -artifact_prefix="build/fuzz/artifacts/$t-" -print_final_stats=1)
  # zukatool's messages would fill the log: its standard error is discarded (the sanitizers' and
  # the fuzzer's reports still arrive).
  [ "$t" = zukatool ] && args+=(-close_fd_mask=2)
  if [ -n "${FUZZ_RUNS:-}" ]; then args+=(-runs="$FUZZ_RUNS"); else args+=(-max_total_time="$seconds"); fi
  echo "== fuzz_$t"
  fast=detect_leaks=1:malloc_context_size=0:quarantine_size_mb=32
  if ! ASAN_OPTIONS=$fast nice -n 19 chrt -i 0 "build/fuzz/tests/fuzz/fuzz_$t" "${args[@]}" \
      "$corpus" "tests/fuzz/corpus/$t" 2>"build/fuzz/fuzz_$t.log"; then
    status=1
    tail -n 40 "build/fuzz/fuzz_$t.log" >&2
    for found in build/fuzz/artifacts/"$t"-*; do
      [ -f "$found" ] || continue
      echo "== $found with full allocation stacks" >&2
      ASAN_OPTIONS=detect_leaks=1 "build/fuzz/tests/fuzz/fuzz_$t" "$found" 2>&1 | tail -n 60 >&2 || true
    done
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done|^#[0-9]+.*DONE' \
    "build/fuzz/fuzz_$t.log" || true
done
exit $status
