#!/usr/bin/env bash
# One cold run on NTFS: the corpus of scan_compare.sh copied into an NTFS
# image (mkntfs), then for each command the image's cached pages are dropped
# and it is mounted afresh with ntfs-3g, so the command reads every file
# through FUSE from the image once.
#
# Usage: bench/scan_cold_ntfs.sh [BUILD_DIR] [WORK_DIR]
#   WORK_DIR: where scan_compare.sh generated its corpus (c1k/)
#   needs: root or FUSE rights, mkntfs and ntfs-3g (package ntfs-3g)
set -euo pipefail
build=$(realpath "${1:-build/bench}")
work=${2:?the WORK_DIR of scan_compare.sh, holding c1k/corpus}
corpus="$work/c1k/corpus"
vkscan="$build/bin/vkscan"
img="$work/ntfs.img"
mnt=$(mktemp -d /tmp/vkntfs-XXXXXX)
cleanup() { mountpoint -q "$mnt" && umount "$mnt"; rmdir "$mnt"; rm -f "$img"; }
trap cleanup EXIT

bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
truncate -s $((bytes * 13 / 10 + 128 * 1048576)) "$img"
mkntfs -F -Q -q "$img" 2>/dev/null  # a file, not a disk: its geometry warnings do not matter
ntfs-3g "$img" "$mnt"
cp -r "$corpus" "$mnt/corpus"
umount "$mnt"

cold() {  # seconds of one run on a fresh mount of an uncached image
  dd if="$img" iflag=nocache count=0 status=none
  ntfs-3g -o ro "$img" "$mnt"
  local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N)
  umount "$mnt"
  echo "$t0 $t1" | awk '{print $2 - $1}'
}
row() { printf '%-30s %8.2f s %9.0f MB/s\n' "$1" "$2" "$(echo "$bytes $2" | awk '{print $1/1e6/$2}')"; }

echo "cold, ntfs-3g, $((bytes / 1048576)) MiB in $(find "$corpus" -type f | wc -l) files"
floor=$(cold sh -c "find '$mnt/corpus' -type f -print0 | xargs -0 cat")
row "cat (read floor)" "$floor"
row "vkscan --threads 1" "$(cold "$vkscan" --threads 1 --database "$work/c1k/signatures.dat" --action report --quiet "$mnt/corpus")"
row "vkscan --threads 2" "$(cold "$vkscan" --threads 2 --database "$work/c1k/signatures.dat" --action report --quiet "$mnt/corpus")"
echo "machine: $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
