#!/usr/bin/env bash
# Warden's shred of a 256 MiB file through the whole chain, against
# `shred -n1 --random-source=/dev/zero --remove=unlink` of the same file: both overwrite the
# content once with a repeated block, flush it and unlink the file. Beside the ratio stands the
# floor of that work: writing the same bytes over the file with `dd conv=notrunc,fsync`. Runs
# interleave (ours, shred, dd, ours, ...); the figures are medians. Needs root.
set -euo pipefail
build=$(cd "$1" && pwd)
pairs=${PAIRS:-5}
root=$(mktemp -d /tmp/tidvel-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
export TIDVEL_ROOT=$root
file=$root/Users/bench/big.bin
mib=256
make_file() { mkdir -p "$(dirname "$file")"; head -c $((mib << 20)) /dev/urandom > "$file"; sync; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

ratios=() floors=() ours_all=() peer_all=() dd_all=()
for ((i = 0; i < pairs; i++)); do
  make_file
  out=$("$build/bench/ChainBench" "$build" shred "$file" 2>/dev/null | grep '^seconds' | tail -1)
  ours=$(echo "$out" | awk '{print $2}')
  processed=$(echo "$out" | awk '{print $4}')
  gone_ours=$([ -e "$file" ] && echo no || echo yes)

  make_file
  t0=$(now); shred -n1 --random-source=/dev/zero --remove=unlink "$file"; t1=$(now)
  peer=$(elapsed "$t0" "$t1")
  gone_peer=$([ -e "$file" ] && echo no || echo yes)

  make_file
  t0=$(now); dd if=/dev/zero of="$file" bs=1M count=$mib conv=notrunc,fsync status=none; t1=$(now)
  floor=$(elapsed "$t0" "$t1")
  rm -f "$file"

  if [ "$processed" != 1 ] || [ "$gone_ours" != yes ] || [ "$gone_peer" != yes ]; then
    echo "shred: results differ (chain processed $processed, removed $gone_ours; shred removed $gone_peer)"
    exit 1
  fi
  ratios+=("$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')")
  floors+=("$(awk -v a="$ours" -v b="$floor" 'BEGIN { print a / b }')")
  ours_all+=("$ours") peer_all+=("$peer") dd_all+=("$floor")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'shred: ratio %.2f (median of %d pairs; ours %.3f s, shred -n1 %.3f s; dd floor %.3f s, ours/floor %.2f; %d MiB overwritten and removed by both; load %s)\n' \
  "$(median "${ratios[@]}")" "$pairs" "$(median "${ours_all[@]}")" "$(median "${peer_all[@]}")" \
  "$(median "${dd_all[@]}")" "$(median "${floors[@]}")" "$mib" "$(cut -d' ' -f1-3 /proc/loadavg)"
