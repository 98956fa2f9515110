#!/bin/sh
# Checks that the user guide and the README describe the program as it is: no chapter may still
# promise something as coming "in a later version" (also when the words break over lines).
# Exit 0 when none does; 1 naming each file that does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for f in "$root"/docs/*.html "$root"/README.md; do
  if tr '\n' ' ' <"$f" | tr -s ' \t' '  ' | grep -q -i -E 'in a later (version|release)'; then
    echo "$(basename "$f"): still promises something for a later version"
    status=1
  fi
done
[ "$status" -eq 0 ] || echo "Say what the program does now."
exit "$status"
