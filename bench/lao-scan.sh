#!/usr/bin/env bash
# lao-scan: the LargeAndOld File scan of a generated home of 200,000 files against
# `find HOME -type f \( -size +5M -o ! -newermt @T \)`, T the scan's cut-off of 30 days, with the
# scan's skips (hidden items, the home's Library and every home-level name that begins with
# "Library", package contents). The tree holds no ".zip" folders and no file near the cut-off, so
# both sides must find the same files.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${LAO_SCAN_FILES:-200000}
work=$(mktemp -d /tmp/lao-scan-XXXXXX)
trap 'rm -rf "$work"' EXIT
root="$work/root"
tools/make-sample-home "$root" --home-files "$files"

home="$root$(python3 -c 'import os,pwd; print(pwd.getpwuid(os.getuid()).pw_dir)')"
home=${home%/}
packages=(app appex bundle component framework kext mdimporter mpkg photoslibrary plugin prefpane
          qlgenerator rtfd saver wdgt xcodeproj xcworkspace xpc)
skips=(-name '.*' -o -path "$home/Library*")
for ext in "${packages[@]}"; do skips+=(-o -type d -iname "*.$ext"); done

peer() {
  local cutoff=$(( $(date +%s) - 2592000 ))
  find "$home" -mindepth 1 \( "${skips[@]}" \) -prune -o -type f \( -size +5M -o ! -newermt "@$cutoff" \) -print
}

# Warm the cache, then take the best of five for each side.
peer >/dev/null
best_ns=0
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  peer >"$work/find.txt"
  t=$(( $(date +%s%N) - start ))
  if [ "$best_ns" -eq 0 ] || [ "$t" -lt "$best_ns" ]; then best_ns=$t; fi
done

out=$(TIDVEL_ROOT="$root" "$build/bench/LaoScanBench" "$build/Tidvel.app" 5 "$work/ours.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
LC_ALL=C sort "$work/find.txt" >"$work/find.sorted"
LC_ALL=C sort "$work/ours.txt" >"$work/ours.sorted"
if ! cmp -s "$work/find.sorted" "$work/ours.sorted"; then
  echo "lao-scan: the files found differ (ours $(wc -l <"$work/ours.sorted"), find $(wc -l <"$work/find.sorted"))" >&2
  diff "$work/find.sorted" "$work/ours.sorted" | head -5 >&2
  exit 1
fi
found=$(wc -l <"$work/find.sorted")
awk -v ours="$ours" -v find_ns="$best_ns" -v files="$files" -v found="$found" 'BEGIN {
  f = find_ns / 1e9
  printf "lao-scan: ratio %.2f (ours %.3f s, find %.3f s, same %d files found, %d files)\n", ours / f, ours, f, found, files
}'
