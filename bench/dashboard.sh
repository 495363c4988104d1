#!/usr/bin/env bash
# Milliseconds for one refresh of every figure of the System Status overview offscreen: the CPU,
# memory and disk pies with their legends, the battery panel, and the pane's drawing.
set -euo pipefail
build=${1:-build-bench}
csv=$("$build/bench/DashboardBench" --bundle "$build/Tidvel.app" --benchmark_format=csv 2>/dev/null | grep '^"BM_DashboardRefresh')
ms=$(echo "$csv" | awk -F, '{printf "%.3f", $3}')
[ -n "$ms" ] || { echo "dashboard: the benchmark printed no time" >&2; exit 1; }
load=$(cut -d' ' -f1 /proc/loadavg)
echo "dashboard: ${ms} ms per refresh of every figure of the overview (goal < 2 ms, load $load)"
