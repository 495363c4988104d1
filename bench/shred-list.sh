#!/usr/bin/env bash
# The Shredder's run over a list of one folder of 10,000 small files and ten 20 MiB files, through
# the whole chain (the folder walked again, every file sized, overwritten once, flushed and
# removed by Warden, the emptied folders removed), against
# `shred -n1 --random-source=/dev/zero --remove=unlink` over the same files followed by removing
# the emptied folders: the same work, one pass and an unlink per file (the default -u also renames
# and syncs for every file). Fresh trees for every run; runs interleave (ours, shred, ours, ...);
# the figure is the median of the pairs' ratios. Needs root.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/pairs.bash"
pairs=$runs
small=${SMALL:-10000}
root=$(mktemp -d /tmp/tidvel-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
export TIDVEL_ROOT=$root
home=$root$(getent passwd "$(id -u)" | cut -d: -f6)
folder=$home/Shred/Letters

# Its loop counter is its own, so the pairs' counter outside is never touched.
make_tree() {
  local v
  rm -rf "$home/Shred"
  mkdir -p "$folder"
  python3 - "$folder" "$small" <<'PY'
import os, sys
top, n = sys.argv[1], int(sys.argv[2])
data = os.urandom(4096)
for i in range(n):
    d = os.path.join(top, "box%03d" % (i // 100))
    if i % 100 == 0: os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "letter%05d.txt" % i), "wb") as f:
        f.write(data[: 200 + (i * 37) % 3800])
PY
  for v in $(seq 0 9); do head -c $((20 << 20)) /dev/urandom > "$home/Shred/video$v.mov"; done
  sync
}
files() { printf '%s\n' "$home"/Shred/video*.mov; echo "$folder"; }
count() { find "$home/Shred" -type f | wc -l; }

ratios=() ours_all=() peer_all=()
for ((pair = 0; pair < pairs; pair++)); do
  make_tree
  expected=$(count)
  mapfile -t list < <(files)
  out=$("$build/bench/ChainBench" "$build" shred-list "${list[@]}" 2>/dev/null | grep '^seconds' | tail -1)
  ours=$(echo "$out" | awk '{print $2}')
  processed=$(echo "$out" | awk '{print $4}')
  left_ours=$(find "$home/Shred" -mindepth 1 2>/dev/null | wc -l)

  make_tree
  t0=$(date +%s.%N)
  find "$home/Shred" -type f -print0 | xargs -0 shred -n1 --random-source=/dev/zero --remove=unlink
  rm -r "$folder"
  t1=$(date +%s.%N)
  peer=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  left_peer=$(find "$home/Shred" -mindepth 1 | wc -l)

  if [ "$processed" != "$expected" ] || [ "$left_ours" != 0 ] || [ "$left_peer" != 0 ]; then
    echo "shred-list: results differ (chain shredded $processed of $expected, left $left_ours; shred left $left_peer)"
    exit 1
  fi
  ratios+=("$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')")
  ours_all+=("$ours") peer_all+=("$peer")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'shred-list: ratio %.2f (median of %d pairs; ours %.3f s, shred -n1 %.3f s; %d files shredded and removed by both; load %s)\n' \
  "$(median "${ratios[@]}")" "${#ratios[@]}" "$(median "${ours_all[@]}")" "$(median "${peer_all[@]}")" \
  "$expected" "$(cut -d' ' -f1-3 /proc/loadavg)"
