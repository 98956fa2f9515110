#!/usr/bin/env bash
# Runs a command while busy processes hold every core, and stops them after: what the program
# names, records or saves must not change when the machine is busy with other work.
#   scripts/stress.sh [-n BUSY] CMD...   (BUSY: how many busy processes, twice the cores by default)
# The busy processes run at normal priority, as another program on a laptop would. Exits with the
# command's status.
set -uo pipefail
busy=$(( $(nproc) * 2 ))
if [ "${1:-}" = "-n" ]; then
  busy=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: scripts/stress.sh [-n BUSY] CMD..." >&2
  exit 2
fi
pids=()
stop_busy() {
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
  wait "${pids[@]}" 2>/dev/null
  pids=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < busy; i++)); do
  # A loop of the shell itself: no package needed, and it never sleeps.
  ( trap - INT TERM; while :; do :; done ) &
  pids+=($!)
done
"$@"
status=$?
stop_busy
exit $status
