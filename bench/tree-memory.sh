#!/usr/bin/env bash
# Peak memory of the process that holds the 200,000 file nodes of the generated tree.
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

read -r megabytes nodes < <("$bench" tree-memory "$tree")
if [ "$nodes" -ne 200000 ]; then
    echo "tree-memory: expected 200000 nodes, got $nodes" >&2
    exit 1
fi
echo "tree-memory: $nodes nodes"
echo "tree-memory: $megabytes MB"
