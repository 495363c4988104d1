#!/usr/bin/env bash
# getFolderSize against du on the same tree, warm cache; the totals must agree (du also counts the
# folders' own sizes, which are taken off before comparing).
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

ours_total=$("$bench" folder-size "$tree")
du_total=$(du -s --apparent-size -B1 "$tree" | cut -f1)
dirs=$(folder_bytes)
if [ "$ours_total" -ne $((du_total - dirs)) ]; then
    echo "folder-size: totals differ (ours $ours_total, du $du_total less $dirs in folders)" >&2
    exit 1
fi
ours=$(best_of "$bench" folder-size "$tree")
du=$(best_of du -s --apparent-size -B1 "$tree")
echo "folder-size: ratio $(ratio "$ours" "$du") (ours $ours s, du $du s, same total)"
