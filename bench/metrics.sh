#!/usr/bin/env bash
# Milliseconds for one refresh of the menu-bar popover offscreen: the CPU, memory, disk and
# battery graphs read their figures and draw, and the memory gauge ticks and draws.
set -euo pipefail
build=${1:-build-bench}
csv=$("$build/bench/MetricsBench" --bundle "$build/Tidvel.app" --benchmark_format=csv 2>/dev/null | grep '^"BM_PopoverRefresh')
ms=$(echo "$csv" | awk -F, '{printf "%.3f", $3}')
[ -n "$ms" ] || { echo "metrics: the benchmark printed no time" >&2; exit 1; }
echo "metrics: ${ms} ms per refresh of the four graphs and the gauge (goal < 2 ms)"
