#!/usr/bin/env bash
# filesFromDirWithFilter with a pass-all filter (every node built, every report run on the main
# queue) against find printing every size, warm cache; entry counts and byte totals must agree.
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

read -r ours_nodes ours_total < <("$bench" walk "$tree")
read -r find_lines find_total < <(find "$tree" -printf '%s\n' | awk '{ s += $1 } END { printf "%d %d\n", NR, s }')
dirs=$(folder_bytes)
# find also prints the starting folder; the folders' own sizes are not in the file model's total.
if [ "$ours_nodes" -ne $((find_lines - 1)) ] || [ "$ours_total" -ne $((find_total - dirs)) ]; then
    echo "walk: results differ (ours $ours_nodes entries $ours_total bytes, find $find_lines lines $find_total bytes)" >&2
    exit 1
fi
ours=$(best_of "$bench" walk "$tree")
find_time=$(best_of find "$tree" -printf '%s\n')
echo "walk: ratio $(ratio "$ours" "$find_time") (ours $ours s, find $find_time s, same total)"
