#!/usr/bin/env bash
# duplicates: the duplicate scan of a generated folder of 20,000 files (about 4 GB, 30 % of them
# copies) against `jdupes` and `rmlint -T df` over the same folder, warm cache, in alternated
# rounds. The tree holds no hidden files, links, packages or skip-listed names, so all three must
# find the same groups; every run's groups are compared before a figure is printed. Then the
# scan's peak memory over 200,000 small files.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${DUPLICATES_FILES:-20000}
bytes=${DUPLICATES_BYTES:-4000000000}
many=${DUPLICATES_MANY:-200000}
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

# Peak memory over many small files.
python3 bench/duplicate_tree.py "$work/many" "$many" $(( many * 4096 )) 0.3 2
mem=$("$build/bench/DuplicateBench" "$build/Tidvel.app" "$work/many" 1 "$work/many.txt")
rss=$(echo "$mem" | awk '/^maxrss_kb/ {print $2}')
manygroups=$(echo "$mem" | awk '/^groups/ {print $2}')
echo "$(echo "$figures" | tail -1 | sed 's/)$//'); $files files $(awk -v s="$size" 'BEGIN {printf "%.2f", s / 1e9}') GB); peak memory $(( rss / 1024 )) MB for $many files ($manygroups groups)"
