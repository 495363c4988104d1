# Shared by folder-size.sh, walk.sh and tree-memory.sh: the generated tree of 200,000 files in
# 20,000 folders (kept in the build folder between runs), warm timing, and arithmetic helpers.
build=${1:-build-bench}
bench="$build/bench/FolderBench"
[ -x "$bench" ] || bench="$build/FolderBench"
[ -x "$bench" ] || { echo "no FolderBench in $build" >&2; exit 1; }
tree="$(cd "$build" && pwd)/bench-tree-200k"
if [ ! -f "$tree.done" ]; then
    rm -rf "$tree"
    "$bench" make-tree "$tree"
    touch "$tree.done"
fi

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
folder_bytes() { find "$tree" -type d -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }'; }
