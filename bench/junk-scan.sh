#!/usr/bin/env bash
# junk-scan: the Junk File scan of a generated tree of 100,000 and of 1,000,000 files spread over
# the module's places (JUNK_SCAN_SIZES to choose; trees kept in the build folder), against
# `du -s --apparent-size` over the same folders, both timed as whole processes in interleaved
# pairs. du counts the folders' own sizes, which the scan does not, so those are added to ours
# before the totals are compared. The last line gives the worst of the sizes' median ratios.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/pairs.bash
home=$(python3 -c 'import os,pwd; print(pwd.getpwuid(os.getuid()).pw_dir)')
build_abs=$(cd "$build" && pwd)

worst=0
summary=""
for files in ${JUNK_SCAN_SIZES:-100000 1000000}; do
    root="$build_abs/junk-home-$files"
    if [ ! -f "$root.done" ]; then
        rm -rf "$root"
        tools/make-sample-home "$root" --files "$files"
        touch "$root.done"
    fi
    folders=(
      "$root$home/Library/Caches" "$root/Library/Caches" "$root/private/var/folders"
      "$root$home/Library/Logs" "$root/Library/Logs" "$root/private/var/log"
      "$root$home/Pictures/Photos Library.photoslibrary/resources/media/face"
      "$root$home/Pictures/Photos Library.photoslibrary/resources/media/master"
      "$root$home/.Trash"
    )
    du_total=$(du -s --apparent-size -B1 "${folders[@]}" | awk '{s += $1} END {printf "%.0f", s}')
    # The folders' own sizes, and what the scan leaves out by design: the upper levels of
    # /var/folders are folders only, so nothing else is missing.
    dir_total=$(find "${folders[@]}" -type d -printf '%s\n' | awk '{s += $1} END {printf "%.0f", s}')
    out=$(TIDVEL_ROOT="$root" "$build/bench/JunkScanBench" "$build/Tidvel.app")
    bytes=$(echo "$out" | awk '/^bytes/ {print $2}')
    # Photos counts files only, and the library's folders face/ and master/ themselves are in dir_total.
    if [ "$((bytes + dir_total))" != "$du_total" ]; then
        echo "junk-scan: totals differ at $files files (ours $bytes + folders $dir_total, du $du_total)" >&2
        exit 1
    fi
    ours_scan() { TIDVEL_ROOT="$root" "$build/bench/JunkScanBench" "$build/Tidvel.app"; }
    peer_du() { du -s --apparent-size -B1 "${folders[@]}"; }
    read -r r ours peer < <(paired ours_scan peer_du)
    echo "junk-scan $files files: ratio $r (ours $ours s, du $peer s, same total, load average $(load_average))"
    summary+="${summary:+, }$files: $r"
    worst=$(awk -v a="$worst" -v b="$r" 'BEGIN { print (b > a ? b : a) }')
done
echo "junk-scan: ratio $worst at worst ($summary; load average $(load_average))"
