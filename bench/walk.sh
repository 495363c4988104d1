#!/usr/bin/env bash
# filesFromDirWithFilter with a pass-all filter (every node built, every report run on the main
# queue) against find printing every size, warm cache, on trees of 10,000, 100,000 and 1,000,000
# files (WALK_SIZES to choose); entry counts and byte totals must agree. Each size is timed in
# interleaved pairs; the last line gives the worst of the sizes' median ratios.
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

sizes=${WALK_SIZES:-10000 100000 1000000}
worst=0
summary=""
for files in $sizes; do
    t=$(tree_of "$files")
    read -r ours_nodes ours_total < <("$bench" walk "$t")
    read -r find_lines find_total < <(find "$t" -printf '%s\n' | awk '{ s += $1 } END { printf "%d %.0f\n", NR, s }')
    dirs=$(find "$t" -type d -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }')
    # find also prints the starting folder; the folders' own sizes are not in the file model's total.
    if [ "$ours_nodes" -ne $((find_lines - 1)) ] || [ "$ours_total" -ne $((find_total - dirs)) ]; then
        echo "walk: results differ at $files files (ours $ours_nodes entries $ours_total bytes, find $find_lines lines $find_total bytes)" >&2
        exit 1
    fi
    ours_walk() { "$bench" walk "$t"; }
    peer_find() { find "$t" -printf '%s\n'; }
    read -r r ours peer < <(paired ours_walk peer_find)
    load=$(load_average)
    echo "walk $files files: ratio $r (ours $ours s, find $peer s, same total, load average $load)"
    summary+="${summary:+, }$files: $r"
    worst=$(awk -v a="$worst" -v b="$r" 'BEGIN { print (b > a ? b : a) }')
done
echo "walk: ratio $worst at worst ($summary; load average $(load_average))"
