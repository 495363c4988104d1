#!/usr/bin/env bash
# 10,000 small files deleted through the whole chain (Tidvel's hand-off, Courier, Warden as
# root), against `rm -f` of the same files; then a chain of folders 500 levels deep with 2 files a
# level, handed over as its top folder, against `rm -rf` of it. Runs interleave (ours, rm, ours, rm, ...) so that a
# busy disk weighs on both sides alike; the figure is the median of the pairs' ratios. Needs root,
# as the chain installs its helper.
set -euo pipefail
build=$(cd "$1" && pwd)
pairs=${PAIRS:-7}
root=$(mktemp -d /tmp/tidvel-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
export TIDVEL_ROOT=$root
files=$root/Users/bench/files
make_files() {
  rm -rf "$files"; mkdir -p "$files"
  (cd "$files" && seq -f "file-%05g.txt" 1 10000 | xargs -n 1000 touch)
  for f in "$files"/file-0000*.txt; do echo data > "$f"; done
  sync
}
now() { date +%s.%N; }

ratios=() ours_all=() peer_all=()
for ((i = 0; i < pairs; i++)); do
  make_files
  ls "$files"/* > "$root/list"
  out=$("$build/bench/ChainBench" "$build" delete "@$root/list" 2>/dev/null | grep '^seconds' | tail -1)
  ours=$(echo "$out" | awk '{print $2}')
  processed=$(echo "$out" | awk '{print $4}')
  left_ours=$(find "$files" -type f | wc -l)

  make_files
  t0=$(now); (cd "$files" && rm -f ./*); t1=$(now)
  peer=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  left_peer=$(find "$files" -type f | wc -l)

  if [ "$processed" != 10000 ] || [ "$left_ours" != 0 ] || [ "$left_peer" != 0 ]; then
    echo "chain-delete: results differ (chain processed $processed, left $left_ours; rm left $left_peer)"
    exit 1
  fi
  ratios+=("$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')")
  ours_all+=("$ours") peer_all+=("$peer")
done
chain=$root/Users/bench/chain
make_chain() {
  rm -rf "$chain"; mkdir -p "$chain"
  (cd "$chain" && for ((level = 0; level < 500; level++)); do : > f0; : > f1; mkdir d; cd d; done)
  sync
}
deep_ratios=() deep_ours=() deep_peer=()
for ((i = 0; i < pairs; i++)); do
  make_chain
  out=$("$build/bench/ChainBench" "$build" delete "$chain" 2>/dev/null | grep '^seconds' | tail -1)
  ours=$(echo "$out" | awk '{print $2}')
  result=$(echo "$out" | awk '{print $6}')
  make_chain
  t0=$(now); rm -rf "$chain"; t1=$(now)
  peer=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  if [ "$result" != true ] || [ -e "$chain" ]; then
    echo "chain-delete: the 500-level chain was not removed whole (result $result)"
    exit 1
  fi
  deep_ratios+=("$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')")
  deep_ours+=("$ours") deep_peer+=("$peer")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'chain-delete, 500 levels: ratio %.2f (median of %d pairs; ours %.3f s, rm -rf %.3f s median)\n' \
  "$(median "${deep_ratios[@]}")" "$pairs" "$(median "${deep_ours[@]}")" "$(median "${deep_peer[@]}")"
printf 'chain-delete: ratio %.2f (median of %d pairs; ours %.3f s, rm -f %.3f s median; 10000 files removed by both; load %s)\n' \
  "$(median "${ratios[@]}")" "$pairs" "$(median "${ours_all[@]}")" "$(median "${peer_all[@]}")" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
