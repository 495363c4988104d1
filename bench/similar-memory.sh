#!/usr/bin/env bash
# similar-memory: the peak memory of a similar-image scan of a folder that holds files of 2 GiB
# named like pictures (mostly holes, so they cost no disk): one of zeros, one a real photo
# followed by zeros, beside 20 generated photos. The scan must find the photo in the large file
# as it finds the others, and stay under 100 MB at its peak, however large the files are.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
limit_mb=${SIMILAR_MEMORY_LIMIT_MB:-100}
source bench/scan.bash
make_work similar-memory
photos="$root/Photos"
mkdir -p "$photos"
"$build/bench/SimilarScanBench" make "$photos" 5
truncate -s 2G "$photos/zeros.jpg"
# A copy of one photo with 2 GiB of holes behind it: it groups with its scene like the original.
cp "$photos/scene0-a.jpg" "$photos/scene0-tail.jpg"
truncate -s 2G "$photos/scene0-tail.jpg"

# The scan's own process, measured by the kernel: its largest resident size.
peak_kb=$(python3 - "$build/bench/SimilarScanBench" scan "$build/Tidvel.app" "$photos" 1 "$work/ours.txt" <<'PY'
import resource, subprocess, sys
done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
if done.returncode != 0:
    sys.exit(done.returncode)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
if ! grep -q 'scene0-tail.jpg' "$work/ours.txt"; then
  echo "similar-memory: the photo in front of the holes was not grouped with its scene" >&2
  exit 1
fi
peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
echo "similar-memory: peak $peak_mb MB (limit $limit_mb MB), two files of 2 GiB named like pictures beside $(ls "$photos" | wc -l) files, $(wc -l <"$work/ours.txt") groups"
if awk -v p="$peak_mb" -v l="$limit_mb" 'BEGIN { exit !(p >= l) }'; then
  echo "similar-memory: the scan's peak is over $limit_mb MB" >&2
  exit 1
fi
