#!/usr/bin/env bash
# The longest gap between two turns of the window's event loop while a scan
# runs on its threads: a tree of 100,000 small files, then one 2 GiB file
# (sparse: what is measured is reading and matching, not the disk).
#
# Usage: bench/window_scan_delay.sh [BUILD_DIR] [THREADS]
#   BUILD_DIR: an optimised build with VK_BUILD_BENCH=ON (default build/bench)
set -euo pipefail
build=$(realpath "${1:-build/bench}")
threads=${2:-$(nproc)}
work=$(mktemp -d /tmp/vkbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/tool_dbgen" 10000 "$work/signatures.dat" >/dev/null
python3 - "$work/many" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20261213)
for d in range(1000):
    folder = os.path.join(root, "d%03d" % (d // 50), "e%04d" % d)
    os.makedirs(folder)
    for f in range(100):
        with open(os.path.join(folder, "f%03d.bin" % f), "wb") as out:
            out.write(rng.randbytes(rng.randint(200, 12000)))
PY
mkdir -p "$work/large"
truncate -s 2G "$work/large/big.bin"
echo "100,000 files:"
"$build/bench/window_scan_delay" "$work/signatures.dat" "$work/many" "$threads"
echo "one 2 GiB file:"
"$build/bench/window_scan_delay" "$work/signatures.dat" "$work/large" "$threads"
echo "machine: $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
