#!/bin/sh
# Checks that every link and picture of the user guide in docs/ resolves: each href and src names
# a file that exists, and each #anchor names an <a name=...> (or id=...) in the page it points to.
# Exit 0 when all resolve; 1 with one line per broken link otherwise.
set -eu
docs=$(cd "$(dirname "$0")/../docs" && pwd)
status=0
for page in "$docs"/*.html; do
  for target in $(grep -o -E '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/'); do
    case "$target" in
      http:* | https:* | mailto:*) continue ;;
    esac
    file=${target%%#*}
    anchor=
    case "$target" in *'#'*) anchor=${target#*#} ;; esac
    [ -n "$file" ] || file=$(basename "$page")
    if [ ! -f "$docs/$file" ]; then
      echo "$(basename "$page"): $target: no file $file"
      status=1
      continue
    fi
    if [ -n "$anchor" ] &&
      ! grep -q -E "(name|id)=\"$anchor\"" "$docs/$file"; then
      echo "$(basename "$page"): $target: no anchor $anchor in $file"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "all guide links resolve"
exit $status
