#!/usr/bin/env bash
# duplicates-home: the duplicate scan of a generated folder shaped like a home folder (about
# 100,000 entries and 1.4 GB of mostly small files: groups of copies, crowds of files of one size
# that differ in one byte, many files without a copy, hard links, files of mode 000, hidden
# copies, odd names) against `jdupes` and `rmlint -T df` over the same folder, warm cache, in
# alternated rounds. Every run's groups are compared with the others' before a figure is printed.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
scale=${DUPLICATES_HOME_SCALE:-1.0}
rounds=${DUPLICATES_ROUNDS:-3}
source bench/scan.bash
make_work duplicates-home
python3 bench/duplicate_tree_home.py "$work/tree" "$scale" 1
# Warm the cache with every reader once.
find "$work/tree" -type f -exec cat {} + >/dev/null
python3 bench/duplicate_rounds.py "$build" "$work/tree" "$rounds" "$work" duplicates-home
