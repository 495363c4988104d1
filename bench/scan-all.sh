#!/usr/bin/env bash
# scan-all: the dashboard's scan of all eight cleaning modules over the benchmark home against the
# eight single scans run one after another, each waited for, in interleaved pairs; the median of
# the pairs' ratios. Both must leave the same totals in every module.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
files=${SCAN_ALL_FILES:-20000}
pairs=${SCAN_ALL_PAIRS:-7}
source bench/scan.bash
make_work scan-all
# The sample home with every module's items, and the bulk of junk and home files over it.
tools/make-sample-home "$root" >/dev/null
tools/make-sample-home "$root" --files "$files" --home-files "$files" >/dev/null
out=$(TIDVEL_ROOT="$root" "$build/bench/ScanAllBench" "$build/Tidvel.app" "$pairs" 2>/dev/null)
echo "$out" | grep -q '^pair ' || { echo "scan-all: the benchmark printed no pair" >&2; echo "$out" >&2; exit 1; }
modules=$(echo "$out" | grep -c '^module ')
load=$(cut -d' ' -f1 /proc/loadavg)
echo "$out" | awk -v modules="$modules" -v loadavg="$load" '
  BEGIN { n = 0 }
  /^pair / { all[n] = $2; one[n] = $3; ratio[n] = $2 / $3; n++ }
  END {
    for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (ratio[j] < ratio[i]) {
      t = ratio[i]; ratio[i] = ratio[j]; ratio[j] = t; t = all[i]; all[i] = all[j]; all[j] = t;
      t = one[i]; one[i] = one[j]; one[j] = t }
    m = int(n / 2)
    printf "scan-all: ratio %.2f (scan of all %.3f s, one after another %.3f s, median of %d pairs, same totals in %d modules, load %s)\n",
           ratio[m], all[m], one[m], n, modules, loadavg
  }'
