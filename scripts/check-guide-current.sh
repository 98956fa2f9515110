#!/bin/sh
# Checks that the user guide and the README describe the program as it is: no chapter may still
# promise something as coming "in a later version" (also when the words break over lines).
# Exit 0 when none does; 1 naming each file that does.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for f in "$root"/docs/*.html "$root"/README.md; do
  flat=$(tr '\n' ' ' <"$f" | tr -s ' \t' '  ')
  if printf '%s' "$flat" | grep -q -i -E 'in a later (version|release)'; then
    echo "$(basename "$f"): still promises something for a later version"
    status=1
  fi
  # What the program once did and no longer does: a shift of a record is undone like every
  # change, window places are stored as they change, the video dialog's first file type lists
  # every video, and zukatool's study tables differ from the window's saved text by its header
  # lines and end-of-cell tabs.
  while IFS='|' read -r claim why; do
    [ -n "$claim" ] || continue
    if printf '%s' "$flat" | grep -q -i -E "$claim"; then
      echo "$(basename "$f"): says \"$claim\", which is not so: $why"
      status=1
    fi
  done <<'CLAIMS'
shift[^.]*\. [^.]*cannot be undone|shifting a record is undone like every other change
remembered only when you|window places and sizes are stored as they change
first file type lists the classic|the first file type lists every video the program opens
prints exactly the same table|the window's Save As adds header lines and a tab after every cell
CLAIMS
done
[ "$status" -eq 0 ] || echo "Say what the program does now."
exit "$status"
