#!/usr/bin/env bash
# Load time of a Wine prefix's registry with 1,000,000 sibling keys in user.reg
# (the goal is at most 2 s), one deletion with its save, listing HKEY_CLASSES_ROOT\CLSID
# (merged from both files), and peak memory.
# Usage: bench/wine_prefix_load.sh [BUILD_DIR] [KEYS]   (an optimised build with VK_BUILD_BENCH=ON)
set -euo pipefail
build=${1:-build/bench}
keys=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== $keys keys on $(nproc) cores, $(uname -r)"
for run in 1 2 3; do
  rm -rf "$work/prefix"
  XDG_DATA_HOME="$work/data" "$build/bench/tool_wineprefix" "$work/prefix" "$keys"
done
