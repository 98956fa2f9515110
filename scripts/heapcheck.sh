#!/usr/bin/env bash
# Runs a command with glibc's own heap checks: every malloc and free checks the chunks it touches
# (glibc.malloc.check=3 through libc_malloc_debug, which glibc 2.34 and later need preloaded for
# it) and memory is filled with a pattern when it is handed out and freed (MALLOC_PERTURB_), so a
# write past a buffer or a use after free aborts where it happens instead of long after. For the
# Release build: AddressSanitizer sees only the code it compiled, never FFmpeg's vector code.
#
#   scripts/heapcheck.sh CMD...
set -euo pipefail
lib=$(ls /lib/*-linux-gnu/libc_malloc_debug.so.0 /usr/lib/*-linux-gnu/libc_malloc_debug.so.0 2>/dev/null | head -n 1 || true)
if [ -z "$lib" ]; then
  echo "heapcheck.sh: libc_malloc_debug.so.0 (glibc's heap checks) is missing" >&2
  exit 1
fi
export LD_PRELOAD="$lib${LD_PRELOAD:+:$LD_PRELOAD}"
export GLIBC_TUNABLES="glibc.malloc.check=3${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}"
export MALLOC_PERTURB_=165
exec "$@"
