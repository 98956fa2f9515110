#!/usr/bin/env bash
# Peak memory of `zukatool bdf segment` on a generated data file of about 1 GB (16 channels x
# 30,000,000 sample sets, version 3) cut at one segment that spans the whole file, written to
# /dev/null. The target is at most 100 MB. The file is made in a temporary folder and removed.
#   bench/segment_memory.sh [ZUKATOOL]      (default: build/release/src/tool/zukatool)
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${1:-build/release/src/tool/zukatool}
sets=${SETS:-30000000}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir/big.bdf" "$sets" <<'PY'
import struct, sys
path, sets, nch = sys.argv[1], int(sys.argv[2]), 16
with open(path, 'wb') as f:
    b = bytearray([11]) + b"BioMechFil3" + bytes([nch]) + struct.pack('<H', 2)
    for c in range(nch):
        for s in (b"Ch%d" % c, b"N"):
            b += bytes([len(s)]) + s.ljust(40, b'\0')
        b += bytes([0x81, 0, 0, 0, 0, 0]) + bytes(6)
    f.write(b + struct.pack('<i', 0))
    block = bytes(i % 251 for i in range(2 * nch * 65536))
    left = sets
    while left > 0:
        n = min(left, 65536)
        f.write(block[:2 * nch * n])
        left -= n
PY
last=$(( (sets - 1) / 2 ))
printf 'Motion Analysis File 3\r\n1\r\nWhole|N\r\n1\r\nAll\t255\t0\t0.000\t\r\n2\r\n%08d  0\r\n%08d  0\r\n' \
  2 "$last" > "$dir/whole.mdf3"
ls -l "$dir/big.bdf" | awk '{printf "data file: %.0f MB\n", $5 / 1048576}'
/usr/bin/time -v "$tool" bdf segment "$dir/big.bdf" "$dir/whole.mdf3" -o /dev/null --record 0 \
  --event 0 --smooth 1 2>"$dir/time.txt"
grep -E 'Maximum resident|Elapsed' "$dir/time.txt"
kb=$(awk '/Maximum resident/ {print $6}' "$dir/time.txt")
echo "peak_rss_mb=$((kb / 1024)) (target <= 100)"
