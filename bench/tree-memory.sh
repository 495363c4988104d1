#!/usr/bin/env bash
# Peak memory of the process that holds the file nodes of a generated tree: 200,000 nodes (the
# figure the last line gives) and 1,000,000 (said beside it; TREE_MEMORY_SIZES to choose).
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

sizes=${TREE_MEMORY_SIZES:-200000 1000000}
summary=""
for files in $sizes; do
    t=$(tree_of "$files")
    read -r megabytes nodes < <("$bench" tree-memory "$t")
    if [ "$nodes" -ne "$files" ]; then
        echo "tree-memory: expected $files nodes, got $nodes" >&2
        exit 1
    fi
    echo "tree-memory $nodes nodes: $megabytes MB"
    if [ "$files" -eq 200000 ]; then main="$megabytes MB for $nodes nodes"; else summary+="${summary:+, }$nodes nodes: $megabytes MB"; fi
done
echo "tree-memory: ${main:-} ${summary:+($summary)}"
