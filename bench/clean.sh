#!/usr/bin/env bash
# clean: a module clean of 100,000 ticked files in 100 folders against `rm -rf` of the same tree.
# ROWS=folders makes the 100 folders the ticked rows instead, as a cache scan lists them.
# Runs interleave (ours, rm, ours, rm, ...) so that a busy disk weighs on both sides alike; the
# figure is the median of the pairs' ratios.
set -euo pipefail
source "$(dirname "$0")/pairs.bash"
build=$1
pairs=${PAIRS:-$runs}
files=${FILES:-100000}
rows=${ROWS:-files}
expected=$files
[ "$rows" = folders ] && expected=100
ratios=() ours_all=() peer_all=()
peak_max=0
for ((i = 0; i < pairs; i++)); do
  line=$("$build/bench/CleanBench" "$files" "$build/Tidvel.app" "$rows" | tail -1)
  case $line in
    pair:*) ;;
    *) echo "$line"; exit 1 ;;
  esac
  read -r _ _ ours _ peer _ progress _ peak <<< "$line"
  if [ "$progress" != "$expected" ]; then
    echo "clean: $progress progress reports for $expected rows"
    exit 1
  fi
  ratios+=("$(awk -v a="$ours" -v b="$peer" 'BEGIN { print a / b }')")
  ours_all+=("$ours") peer_all+=("$peer")
  [ "$peak" -gt "$peak_max" ] && peak_max=$peak
  echo "clean: pair $((i + 1)): ours $ours s, rm -rf $peer s"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'clean: ratio %.2f (median of %d pairs; ours %.2f s, rm -rf %.2f s median; %d files removed by both; main-queue peak backlog %d; load %s)\n' \
  "$(median "${ratios[@]}")" "$pairs" "$(median "${ours_all[@]}")" "$(median "${peer_all[@]}")" \
  "$files" "$peak_max" "$(load_average)"
