#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it.
# Arguments are passed on to the program (the first one names a file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zukascope zukatool
# The example video for a first run (made once, with ffmpeg).
./scripts/make-example.sh || echo "The example video could not be made; the program starts without it." >&2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the program on a virtual display (Xvfb)." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/release/src/zukascope "$@"
fi
exec build/release/src/zukascope "$@"
