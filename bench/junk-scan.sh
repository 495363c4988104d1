#!/usr/bin/env bash
# junk-scan: the Junk File scan of a generated tree of 100,000 files spread over the module's
# places, against `du -s --apparent-size` over the same folders. du counts the folders' own sizes,
# which the scan does not, so those are added to ours before the totals are compared.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${JUNK_SCAN_FILES:-100000}
work=$(mktemp -d /tmp/junk-scan-XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root"
tools/make-sample-home "$root" --files "$files"

home=$(python3 -c 'import os,pwd; print(pwd.getpwuid(os.getuid()).pw_dir)')
folders=(
  "$root$home/Library/Caches" "$root/Library/Caches" "$root/private/var/folders"
  "$root$home/Library/Logs" "$root/Library/Logs" "$root/private/var/log"
  "$root$home/Pictures/Photos Library.photoslibrary/resources/media/face"
  "$root$home/Pictures/Photos Library.photoslibrary/resources/media/master"
  "$root$home/.Trash"
)

# Warm the cache, then take the best of five for each side.
du -s --apparent-size -B1 "${folders[@]}" >/dev/null
best_ns=0
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  du_out=$(du -s --apparent-size -B1 "${folders[@]}")
  t=$(( $(date +%s%N) - start ))
  if [ "$best_ns" -eq 0 ] || [ "$t" -lt "$best_ns" ]; then best_ns=$t; fi
done
du_total=$(echo "$du_out" | awk '{s += $1} END {print s}')
# The folders' own sizes, and what the scan leaves out by design: the upper levels of
# /var/folders are folders only, so nothing else is missing.
dir_total=$(find "${folders[@]}" -type d -printf '%s\n' | awk '{s += $1} END {print s}')

out=$(TIDVEL_ROOT="$root" "$build/bench/JunkScanBench" "$build/Tidvel.app" 5)
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
bytes=$(echo "$out" | awk '/^bytes/ {print $2}')
# Photos counts files only, and the library's folders face/ and master/ themselves are in dir_total.
if [ "$((bytes + dir_total))" != "$du_total" ]; then
  echo "junk-scan: totals differ (ours $bytes + folders $dir_total, du $du_total)" >&2
  exit 1
fi
awk -v ours="$ours" -v du_ns="$best_ns" -v files="$files" 'BEGIN {
  du = du_ns / 1e9
  printf "junk-scan: ratio %.2f (ours %.3f s, du %.3f s, same total, %d files)\n", ours / du, ours, du, files
}'
