#!/usr/bin/env bash
# Runs the typical-use test of the program in real windows: a virtual X server (Xvfb) with a
# window manager (openbox) of the given size, the driver on it, and both stopped after, however
# the driver ends. Exits with the driver's status.
#
#   tests/desktop/run.sh WIDTHxHEIGHT [--program PATH] [driver options...]
#
# The program is --program PATH, else $ZUKASCOPE, else the Release build
# (build/release-werror/src/zukascope, or build/release/src/zukascope).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
size=${1:-}
if ! [[ $size =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "usage: tests/desktop/run.sh WIDTHxHEIGHT [--program PATH] [driver options...]" >&2
  exit 2
fi
shift
if [ -z "${ZUKASCOPE:-}" ]; then
  for candidate in "$root"/build/{release-werror,release}/src/zukascope; do
    if [ -x "$candidate" ]; then
      ZUKASCOPE=$candidate
      break
    fi
  done
fi
export ZUKASCOPE=${ZUKASCOPE:-}
for tool in Xvfb openbox xdotool import convert xwininfo xprop ffmpeg python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "run.sh: $tool is missing (scripts/setup-deps.sh installs it)" >&2
    exit 1
  fi
done

state=$(mktemp -d "${TMPDIR:-/tmp}/zukascope-desktop.XXXXXX")
xvfb=
wm=
driver=
stop() {
  # Only what this script started, by its process id; the driver stops the program it started.
  [ -n "$driver" ] && kill "$driver" 2>/dev/null && wait "$driver" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$state"
}
trap stop EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number to the descriptor given.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 300); do
  [ -s "$state/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "run.sh: Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! [ -s "$state/display" ]; then
  echo "run.sh: Xvfb named no display within 30 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$state/display")"

# openbox with its own empty settings folder: the user's openbox settings play no part.
mkdir -p "$state/config"
XDG_CONFIG_HOME="$state/config" openbox --sm-disable >"$state/openbox.log" 2>&1 &
wm=$!
# Ready once it names itself on the root window.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "run.sh: openbox did not start:" >&2
    cat "$state/openbox.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "run.sh: openbox did not take the screen within 30 s" >&2
  exit 1
fi

# In the background, so that a signal to this script stops everything at once.
python3 "$here/typical_use.py" --screen "$size" "$@" &
driver=$!
wait "$driver"
status=$?
driver=
exit $status
