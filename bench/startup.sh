#!/usr/bin/env bash
# Milliseconds from process start to the main window's first paint, offscreen, in a fresh temporary
# root that has been launched before (the first start shows its own window and opens a web page).
# Median of several starts.
set -euo pipefail
build=${1:-build-bench}
app="$build/Tidvel.app/Contents/MacOS/Tidvel"
runs=${RUNS:-9}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export TIDVEL_ROOT="$root" QT_QPA_PLATFORM=offscreen HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config"
mkdir -p "$HOME"

first_paint() {
    TIDVEL_FIRST_PAINT_T0=$(date +%s%N) "$app" --first-paint-exit 2>/dev/null | sed -n 's/^first-paint-ms: //p' | tail -1
}

"$(dirname "$0")/../tools/mark-launched" "$root" "$build/Tidvel.app"
first_paint >/dev/null # warms the file caches
times=()
for _ in $(seq "$runs"); do
    t=$(first_paint)
    [ -n "$t" ] || { echo "startup: the application printed no first-paint time" >&2; exit 1; }
    times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
min=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
max=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
echo "startup: ${median} ms to first paint (median of $runs, min $min, max $max; goal < 300 ms)"
