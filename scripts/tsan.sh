#!/usr/bin/env bash
# Builds the player and its tests with ThreadSanitizer and runs them; prints each race report's
# summary line and fails when there is one. Not part of scripts/test.sh.
#   scripts/tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(test_video)
cmake --preset tsan >/dev/null
flock /tmp/zuka-build.lock cmake --build --preset tsan --target "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
# The tests start ffmpeg to make their videos (die_after_fork=0). Qt and libmpv are not built with the sanitizer: their own locking is unseen, so reports whose
# every frame lies in them are noise; ours name a frame in this program's sources.
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 report_signal_unsafe=0 die_after_fork=0 ${TSAN_OPTIONS:-}"
status=0
for t in "${targets[@]}"; do
  log=build/tsan/$t.log
  echo "== $t"
  build/tsan/tests/player/$t --gtest_filter="${1:-*}" >"$log" 2>&1 || status=1
  grep -E '^\[  (PASSED|FAILED)|tests? ran' "$log" || true
  races=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
  echo "reports: $races"
  grep -E '^SUMMARY: ThreadSanitizer' "$log" | sort | uniq -c | sort -rn | head -20 || true
  [ "$races" = 0 ] || status=1
done
exit $status
