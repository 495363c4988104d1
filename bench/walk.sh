#!/usr/bin/env bash
# filesFromDirWithFilter with a pass-all filter (every node built, every report run on the main
# queue) against find printing every size, warm cache, on trees of 10,000, 100,000 and 1,000,000
# files (WALK_SIZES to choose), and on a tree of about 100,000 entries shaped like a home folder
# (bench/walk_tree_home.py; WALK_HOME=0 leaves it out). Entry counts and byte totals must agree.
# Each tree is timed in interleaved pairs; the last line gives the worst of the median ratios.
#
# The home-shaped tree holds closed folders and files, which mean nothing to root: there both
# sides run as the unprivileged account "nobody" when the bench runs as root. The walk lists
# what it can and says nothing of the rest, so anything more than its one line on standard
# output fails the bench. Like the walk, find leaves hidden entries out there.
set -euo pipefail
source "$(dirname "$0")/folder-tree.bash"

sizes=${WALK_SIZES:-10000 100000 1000000}
worst=0
summary=""

# $1 entries, $2 bytes: what find saw, set beside what our walk printed in $3.
same_or_fail() {
    local name=$1 find_lines=$2 find_total=$3 ours_nodes=$4 ours_total=$5
    if [ "$ours_nodes" -ne "$find_lines" ] || [ "$ours_total" -ne "$find_total" ]; then
        echo "walk: results differ on $name (ours $ours_nodes entries $ours_total bytes, find $find_lines entries $find_total bytes)" >&2
        exit 1
    fi
}

# Times the pair on tree $2 (named $1) and adds its ratio to the summary.
time_pair() {
    local name=$1 r ours peer load
    read -r r ours peer < <(paired ours_walk peer_find)
    load=$(load_average)
    echo "walk $name: ratio $r (ours $ours s, find $peer s, same total, load average $load)"
    summary+="${summary:+, }$name: $r"
    worst=$(awk -v a="$worst" -v b="$r" 'BEGIN { print (b > a ? b : a) }')
}

for files in $sizes; do
    t=$(tree_of "$files")
    read -r ours_nodes ours_total < <("$bench" walk "$t")
    # find also prints the starting folder; the folders' own sizes are not in the file model's total.
    read -r find_lines find_total < <(find "$t" -mindepth 1 -printf '%y %s\n' |
        awk '{ n++; if ($1 != "d") s += $2 } END { printf "%d %.0f\n", n, s }')
    same_or_fail "$files files" "$find_lines" "$find_total" "$ours_nodes" "$ours_total"
    ours_walk() { "$bench" walk "$t"; }
    peer_find() { find "$t" -printf '%s\n'; }
    time_pair "$files files"
done

if [ "${WALK_HOME:-1}" != 0 ]; then
    home="$(cd "$build" && pwd)/bench-tree-home"
    if [ ! -f "$home.done" ]; then
        chmod -R u+rwx "$home" 2>/dev/null || true
        rm -rf "$home"
        python3 "$(dirname "$0")/walk_tree_home.py" "$home" >&2
        touch "$home.done"
    fi
    as=()
    if [ "$(id -u)" -eq 0 ]; then as=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
    out=$("${as[@]}" "$bench" walk "$home")
    if [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ]; then
        echo "walk: the walk of the home-shaped tree wrote more than its result to standard output:" >&2
        printf '%s\n' "$out" | head -5 >&2
        exit 1
    fi
    read -r ours_nodes ours_total <<<"$out"
    read -r find_lines find_total < <("${as[@]}" find "$home" -mindepth 1 -name '.*' -prune -o -printf '%y %s\n' 2>/dev/null |
        awk '{ n++; if ($1 != "d") s += $2 } END { printf "%d %.0f\n", n, s }')
    same_or_fail "the home-shaped tree" "$find_lines" "$find_total" "$ours_nodes" "$ours_total"
    ours_walk() { "${as[@]}" "$bench" walk "$home"; }
    peer_find() { "${as[@]}" find "$home" -name '.*' -prune -o -printf '%s\n' 2>/dev/null || true; }
    time_pair "home-shaped $ours_nodes entries"
fi
echo "walk: ratio $worst at worst ($summary; load average $(load_average))"
