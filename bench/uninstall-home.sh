#!/usr/bin/env bash
# uninstall-home: the Uninstall scan of a home of many applications (2,000 by default, 159 entries
# each: frameworks with Versions/Current and a helper, plug-ins, a login item, an XPC service),
# their 8,000 leftovers among the Library folders, against the standard tools doing the same
# work: `find -maxdepth 1` listing the twelve folders, then the sizes of the files of the bundles
# and links of the bundles and of the matched leftovers summed. Same items, same total. Prints our best wall time and our
# peak memory; with UNINSTALL_HOME_BASE set to another build folder, that build's scan runs on
# the same tree in alternated rounds beside ours, and its figures are printed too.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/scan.bash
apps=${UNINSTALL_HOME_APPS:-2000}
runs=${UNINSTALL_HOME_RUNS:-5}
rounds=${UNINSTALL_HOME_ROUNDS:-3}
base=${UNINSTALL_HOME_BASE:-}
make_work uninstall-home
home=$(root_home)
uninstall_folders "$home"
python3 bench/uninstall_home.py "$root" "$home" "$apps" "$work/expected.txt"

# One build's scan: its best seconds of `runs`, its bytes, its peak memory in KB; the paths it
# offered go to the file named.
scan_with() {
  local b=$1 paths=$2 out
  out=$( { TIDVEL_ROOT="$root" /usr/bin/time -f "maxrss_kb %M" \
    "$b/bench/UninstallScanBench" "$build/Tidvel.app" "$runs" "$paths"; } 2>&1)
  echo "$(echo "$out" | awk '/^seconds/ {print $2}') $(echo "$out" | awk '/^total/ {print $2}')" \
    "$(echo "$out" | awk '/^maxrss_kb/ {print $2}')"
}

peer() {
  find "${folders[@]}" -mindepth 1 -maxdepth 1 >"$work/listing.txt"
  # A link counts its own size, as the scan's sizes do (a framework's Versions/Current).
  tr '\n' '\0' <"$work/expected.txt" | find -files0-from - \( -type f -o -type l \) -printf '%s\n' |
    awk '{ s += $1 } END { print s + 0 }'
}
best_of_five "$work/find-total.txt" peer
find_total=$(cat "$work/find-total.txt")

best() { tr ' ' '\n' | sort -g | head -1; }
ours_s="" ours_kb="" base_s="" base_kb=""
for round in $(seq "$rounds"); do
  read -r s total kb < <(scan_with "$build" "$work/ours.txt")
  if ! same_sorted "$work/expected.txt" "$work/ours.txt" || [ "$find_total" != "$total" ]; then
    echo "uninstall-home: results differ (ours $(wc -l <"$work/ours.txt") items $total bytes," \
         "find $(wc -l <"$work/expected.txt") items $find_total bytes)" >&2
    diff "$work/expected.txt.sorted" "$work/ours.txt.sorted" | head -5 >&2 || true
    exit 1
  fi
  ours_s="$ours_s $s" ours_kb="$ours_kb $kb"
  if [ -n "$base" ]; then
    read -r s total kb < <(scan_with "$base" "$work/base.txt")
    if ! same_sorted "$work/expected.txt" "$work/base.txt" || [ "$find_total" != "$total" ]; then
      echo "uninstall-home: the base build's results differ" >&2
      exit 1
    fi
    base_s="$base_s $s" base_kb="$base_kb $kb"
  fi
  echo "round $round: ours $ours_s s, $ours_kb KB${base:+; base $base_s s, $base_kb KB}" >&2
done
items=$(wc -l <"$work/expected.txt")
ours=$(echo $ours_s | best)
ours_mem=$(echo $ours_kb | best)
if [ -n "$base" ]; then
  awk -v s="$(echo $base_s | best)" -v kb="$(echo $base_kb | best)" -v ours="$ours" -v mem="$ours_mem" 'BEGIN {
    printf "base: %.3f s, %.1f MB; ours against base: %.2f time, %.2f memory\n", s, kb / 1024, ours / s, mem / kb
  }'
fi
awk -v ours="$ours" -v find_ns="$best_ns" -v items="$items" -v total="$find_total" -v n="$apps" -v kb="$ours_mem" 'BEGIN {
  f = find_ns / 1e9
  printf "uninstall-home: ratio %.2f (ours %.3f s and %.1f MB, find %.3f s, same %d items and %d bytes, %d applications)\n", ours / f, ours, kb / 1024, f, items, total, n
}'
