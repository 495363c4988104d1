#!/usr/bin/env bash
# Warden's shred of a 256 MiB file through the whole chain, against `shred -n1 -u` of the same
# file. Both overwrite the content once, flush it and remove the file. Needs root.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(mktemp -d /tmp/tidvel-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
export TIDVEL_ROOT=$root
file=$root/Users/bench/big.bin
make_file() { mkdir -p "$(dirname "$file")"; head -c $((256 << 20)) /dev/zero > "$file"; sync; }
now() { date +%s.%N; }

make_file
out=$("$build/bench/ChainBench" "$build" shred "$file" 2>/dev/null | grep '^seconds' | tail -1)
ours=$(echo "$out" | awk '{print $2}')
processed=$(echo "$out" | awk '{print $4}')
gone_ours=$([ -e "$file" ] && echo no || echo yes)

make_file
t0=$(now); shred -n1 -u "$file"; t1=$(now)
peer=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
gone_peer=$([ -e "$file" ] && echo no || echo yes)

if [ "$processed" != 1 ] || [ "$gone_ours" != yes ] || [ "$gone_peer" != yes ]; then
  echo "shred: results differ (chain processed $processed, removed $gone_ours; shred removed $gone_peer)"
  exit 1
fi
printf 'shred: ratio %.2f (ours %.3f s, shred -n1 -u %.3f s, 256 MiB overwritten and removed by both)\n' \
  "$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')" "$ours" "$peer"
