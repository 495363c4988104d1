# Shared by folder-size.sh, walk.sh and tree-memory.sh: the generated trees (200,000 files in
# 20,000 folders, and others by size, kept in the build folder between runs), warm timing, and
# arithmetic helpers.
build=${1:-build-bench}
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

# Warm, interleaved pairs of two commands given as function names (ours first, then the peer's),
# $runs of them, so both sides meet the same load: prints the median of the pairs' ratios and
# the median seconds of each side.
paired() {
    local a=$1 b=$2 t0 t1 t2
    "$a" >/dev/null
    "$b" >/dev/null
    local samples=""
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        "$a" >/dev/null
        t1=$(date +%s%N)
        "$b" >/dev/null
        t2=$(date +%s%N)
        samples+="$((t1 - t0)) $((t2 - t1))"$'\n'
    done
    printf '%s' "$samples" | awk '
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        { n++; r[n] = $1 / $2; a[n] = $1 / 1e9; b[n] = $2 / 1e9 }
        END { printf "%.2f %.3f %.3f\n", median(r, n), median(a, n), median(b, n) }'
}

# The one-minute load average, said beside every figure.
load_average() { cut -d' ' -f1 /proc/loadavg; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The bytes the folders themselves take in du's and find's sums (the file model counts files only).
folder_bytes() { find "$tree" -type d -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }'; }
