#!/usr/bin/env bash
# duplicates: the duplicate scan of a generated folder of 20,000 files (about 4 GB, 30 % of them
# copies) against `jdupes -r` and `rmlint -T df` over the same folder, warm cache, best of three
# each. The tree holds no hidden files, links, packages or skip-listed names, so all three must
# find the same groups; the sets are compared before a ratio is printed. Then the scan's peak
# memory over 200,000 small files.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${DUPLICATES_FILES:-20000}
bytes=${DUPLICATES_BYTES:-4000000000}
many=${DUPLICATES_MANY:-200000}
work=$(mktemp -d /tmp/duplicates-XXXXXX)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
python3 bench/duplicate_tree.py "$tree" "$files" "$bytes" 0.3 1

# The peers' groups in our form: each group's paths sorted and joined by tabs, the lines sorted.
groups() { python3 -c '
import sys
out, group = [], []
for line in sys.stdin.read().split("\n") + [""]:
    if line:
        group.append(line)
    elif group:
        out.append("\t".join(sorted(group)))
        group = []
print("\n".join(sorted(out)))'; }

best() { # best of three wall times of "$@", in seconds; output of the last run on stdout
  local best_ns=0 t start
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" >"$work/run.out"
    t=$(( $(date +%s%N) - start ))
    if [ "$best_ns" -eq 0 ] || [ "$t" -lt "$best_ns" ]; then best_ns=$t; fi
  done
  echo "$best_ns" >"$work/best.ns"
}
jd() { jdupes -r -q "$tree"; }
rm_lint() { rmlint -T df -o fdupes:stdout "$tree"; }

# Warm the cache with every reader once.
find "$tree" -type f -exec cat {} + >/dev/null
best jd; jd_ns=$(cat "$work/best.ns"); groups <"$work/run.out" >"$work/jdupes.txt"
best rm_lint; rm_ns=$(cat "$work/best.ns"); groups <"$work/run.out" >"$work/rmlint.txt"

out=$("$build/bench/DuplicateBench" "$build/Tidvel.app" "$tree" 3 "$work/ours.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
ngroups=$(echo "$out" | awk '/^groups/ {print $2}')
nfiles=$(echo "$out" | awk '/^files/ {print $2}')
for peer in jdupes rmlint; do
  if ! cmp -s "$work/ours.txt" "$work/$peer.txt"; then
    echo "duplicates: the groups differ from $peer's (ours $(wc -l <"$work/ours.txt"), $peer $(wc -l <"$work/$peer.txt"))" >&2
    diff "$work/$peer.txt" "$work/ours.txt" | head -5 >&2
    exit 1
  fi
done
size=$(du -sb "$tree" | awk '{print $1}')
rm -rf "$tree"

# Peak memory over many small files.
python3 bench/duplicate_tree.py "$work/many" "$many" $(( many * 4096 )) 0.3 2
mem=$("$build/bench/DuplicateBench" "$build/Tidvel.app" "$work/many" 1 "$work/many.txt")
rss=$(echo "$mem" | awk '/^maxrss_kb/ {print $2}')
manygroups=$(echo "$mem" | awk '/^groups/ {print $2}')

awk -v ours="$ours" -v jd="$jd_ns" -v rl="$rm_ns" -v g="$ngroups" -v f="$nfiles" -v files="$files" -v size="$size" \
    -v rss="$rss" -v many="$many" -v mg="$manygroups" 'BEGIN {
  j = jd / 1e9; r = rl / 1e9
  printf "duplicates: ratio %.2f to jdupes (ours %.3f s, jdupes %.3f s, rmlint %.3f s, same %d groups of %d files, %d files %.2f GB); peak memory %.0f MB for %d files (%d groups)\n", ours / j, ours, j, r, g, f, files, size / 1e9, rss / 1024, many, mg
}'
