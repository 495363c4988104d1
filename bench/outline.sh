#!/usr/bin/env bash
# A detail outline of 100,000 items, offscreen: milliseconds to the first paint and per scrolled
# page. Goals: under 50 ms first paint, under 16 ms per page.
set -euo pipefail
build=$1
QT_QPA_PLATFORM=offscreen "$build/bench/OutlineBench" "$build/Tidvel.app" 100000 200
