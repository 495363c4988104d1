#!/usr/bin/env bash
# lao-scan: the LargeAndOld File scan of a generated home of 200,000 files against
# `find HOME -type f \( -size +5M -o ! -newermt @T \)`, T the scan's cut-off of 30 days, with the
# scan's skips (hidden items, the home's Library and every home-level name that begins with
# "Library", package contents: the extensions of the package table; the tree holds no folder that is
# a bundle only by its Contents/Info.plist). The tree holds no ".zip" folders and no file near the
# cut-off, so both sides must find the same files.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/scan.bash
files=${LAO_SCAN_FILES:-200000}
make_work lao-scan
tools/make-sample-home "$root" --home-files "$files"

home=$(root_home)
packages=(abbu aplibrary app appex band bundle component concert dext docset download dsym epub
          fcpbundle fcpxmld framework icbu imovielibrary kext key logic logicx mdimporter
          migratedaplibrary migratedphotolibrary mpkg musiclibrary numbers pages photolibrary
          photoslibrary pkg playground plugin prefpane pvm qlgenerator rcproject rtfd saver
          sparsebundle systemextension textbundle theater tvlibrary vmwarevm wdgt workflow xcarchive
          xcdatamodeld xcodeproj xcresult xcworkspace xpc)
skips=(-name '.*' -o -path "$home/Library*")
for ext in "${packages[@]}"; do skips+=(-o -type d -iname "*.$ext"); done

peer() {
  local cutoff=$(( $(date +%s) - 2592000 ))
  find "$home" -mindepth 1 \( "${skips[@]}" \) -prune -o -type f \( -size +5M -o ! -newermt "@$cutoff" \) -print
}

# Warm the cache, then take the best of five for each side.
best_of_five "$work/find.txt" peer

out=$(TIDVEL_ROOT="$root" "$build/bench/LaoScanBench" "$build/Tidvel.app" 5 "$work/ours.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
if ! same_sorted "$work/find.txt" "$work/ours.txt"; then
  echo "lao-scan: the files found differ (ours $(wc -l <"$work/ours.txt"), find $(wc -l <"$work/find.txt"))" >&2
  diff "$work/find.txt.sorted" "$work/ours.txt.sorted" | head -5 >&2
  exit 1
fi
found=$(wc -l <"$work/find.txt")
awk -v ours="$ours" -v find_ns="$best_ns" -v files="$files" -v found="$found" 'BEGIN {
  f = find_ns / 1e9
  printf "lao-scan: ratio %.2f (ours %.3f s, find %.3f s, same %d files found, %d files)\n", ours / f, ours, f, found, files
}'
