#!/usr/bin/env bash
# duplicates: the duplicate scan of a generated folder of 20,000 files (about 4 GB, 30 % of them
# copies) against `jdupes` and `rmlint -T df` over the same folder, warm cache, in alternated
# rounds. The tree holds no hidden files, links, packages or skip-listed names, so all three must
# find the same groups; every run's groups are compared before a figure is printed. Then the same
# over 40 large files (50 to 200 MB, about 5 GB: copies and near-copies that differ in one byte),
# and the scan's peak memory over 200,000 small files. The trees are made and removed one at a
# time under /tmp.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${DUPLICATES_FILES:-20000}
bytes=${DUPLICATES_BYTES:-4000000000}
many=${DUPLICATES_MANY:-200000}
large=${DUPLICATES_LARGE_GROUPS:-10}
rounds=${DUPLICATES_ROUNDS:-3}
source bench/scan.bash
make_work duplicates
python3 bench/duplicate_tree.py "$work/tree" "$files" "$bytes" 0.3 1
# Warm the cache with every reader once.
find "$work/tree" -type f -exec cat {} + >/dev/null
figures=$(python3 bench/duplicate_rounds.py "$build" "$work/tree" "$rounds" "$work" duplicates)
echo "$figures" | sed '$d'
size=$(du -sb "$work/tree" | awk '{print $1}')
rm -rf "$work/tree"

# A few large files: copies and near-copies that differ in one byte, first, middle or last.
python3 bench/duplicate_tree_large.py "$work/large" "$large" 1
find "$work/large" -type f -exec cat {} + >/dev/null
largefigures=$(python3 bench/duplicate_rounds.py "$build" "$work/large" "$rounds" "$work" duplicates-large)
echo "$largefigures"
largesize=$(du -sb "$work/large" | awk '{print $1}')
largecount=$(find "$work/large" -type f | wc -l)
rm -rf "$work/large"

# Peak memory over many small files.
python3 bench/duplicate_tree.py "$work/many" "$many" $(( many * 4096 )) 0.3 2
mem=$("$build/bench/DuplicateBench" "$build/Tidvel.app" "$work/many" 1 "$work/many.txt")
rss=$(echo "$mem" | awk '/^maxrss_kb/ {print $2}')
manygroups=$(echo "$mem" | awk '/^groups/ {print $2}')
largeline=$(echo "$largefigures" | tail -1 | sed 's/^duplicates-large: //; s/)$//')
echo "$(echo "$figures" | tail -1 | sed 's/)$//'); $files files $(awk -v s="$size" 'BEGIN {printf "%.2f", s / 1e9}') GB); large files: $largeline; $largecount files $(awk -v s="$largesize" 'BEGIN {printf "%.2f", s / 1e9}') GB); peak memory $(( rss / 1024 )) MB for $many files ($manygroups groups)"
