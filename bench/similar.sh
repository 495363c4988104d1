#!/usr/bin/env bash
# similar: the similar-image scan of 2,000 generated JPEG photos of 1.9 to 2.9 megapixels (500
# scenes, four photos each: the original, one saved again at a lower quality, a smaller copy and a
# slightly brighter one) against `findimagedupes -R -t 12b` over the same folder: 12 of its 256 bits is
# the share of our threshold of 3 of 64.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
scenes=${SIMILAR_SCENES:-500}
source bench/scan.bash
make_work similar-bench
photos="$root/Photos"
mkdir -p "$photos"
"$build/bench/SimilarScanBench" make "$photos" "$scenes"
count=$(find "$photos" -name '*.jpg' | wc -l)

# Warm the cache, then time one run of findimagedupes (it keeps no fingerprints between runs).
cat "$photos"/*.jpg >/dev/null
start=$(date +%s%N)
findimagedupes -R -t 12b -- "$photos" >"$work/peer.txt"
peer_ns=$(( $(date +%s%N) - start ))
while read -r line; do
  printf '%s\n' $line | xargs -n1 basename | LC_ALL=C sort | paste -sd' '
done <"$work/peer.txt" | LC_ALL=C sort >"$work/peer.sorted"

out=$(TIDVEL_ROOT="$root" "$build/bench/SimilarScanBench" scan "$build/Tidvel.app" "$photos" 3 "$work/ours.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
# The two finders take different fingerprints (ours 64 bits, the peer's 256), so their group sets
# differ at the edges: both are printed, with the groups they share. A pipeline that decodes
# wrongly shares next to none, so fewer than four in five shared groups is a failure.
shared=$(LC_ALL=C comm -12 "$work/peer.sorted" "$work/ours.txt" | wc -l)
echo "similar: ours $(wc -l <"$work/ours.txt") groups of $(wc -w <"$work/ours.txt") photos," \
     "findimagedupes $(wc -l <"$work/peer.sorted") groups of $(wc -w <"$work/peer.sorted") photos," \
     "$shared groups the same, of $count photos in $scenes scenes"
LC_ALL=C diff "$work/peer.sorted" "$work/ours.txt" | grep '^[<>]' | head -6 || true
if [ "$shared" -lt $(( scenes * 4 / 5 )) ]; then
  echo "similar: fewer than four in five groups are the same" >&2
  exit 1
fi
awk -v ours="$ours" -v p="$peer_ns" -v n="$count" -v g="$shared" -v s="$scenes" 'BEGIN {
  f = p / 1e9
  printf "similar: ratio %.3f (ours %.2f s, findimagedupes %.2f s, %d of %d scenes grouped alike, %d photos)\n", ours / f, ours, f, g, s, n
}'
