# Shared by folder-size.sh, walk.sh and tree-memory.sh: the generated trees (200,000 files in
# 20,000 folders, and others by size, kept in the build folder between runs), warm timing, and
# arithmetic helpers.
build=${1:-build-bench}
source "$(dirname "${BASH_SOURCE[0]}")/pairs.bash"
bench="$build/bench/FolderBench"
[ -x "$bench" ] || bench="$build/FolderBench"
[ -x "$bench" ] || { echo "no FolderBench in $build" >&2; exit 1; }
# The path of the generated tree of $1 files, made on first use.
tree_of() {
    local files=$1 t
    if [ "$files" -eq 200000 ]; then t="$(cd "$build" && pwd)/bench-tree-200k"
    else t="$(cd "$build" && pwd)/bench-tree-$files"; fi
    if [ ! -f "$t.done" ]; then
        rm -rf "$t"
        "$bench" make-tree "$t" "$files" >&2
        touch "$t.done"
    fi
    echo "$t"
}
tree=$(tree_of 200000)

# Seconds of the fastest of $runs warm runs of a command (the first run warms the cache).
runs=${RUNS:-5}
best_of() {
    "$@" >/dev/null
    local best="" t0 t1 t
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        t=$((t1 - t0))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The bytes the folders themselves take in du's and find's sums (the file model counts files only).
folder_bytes() { find "$tree" -type d -printf '%s\n' | awk '{ s += $1 } END { printf "%.0f", s }'; }
