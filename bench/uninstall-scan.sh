#!/usr/bin/env bash
# uninstall-scan: the Uninstall scan of 300 generated application bundles, their leftovers among
# 100,000 entries of the twelve Library folders, against the standard tools doing the same work:
# `find -maxdepth 1` listing the twelve folders, then the sizes of the files of the bundles and
# of the matched leftovers summed (`find -type f -printf %s`). Same items, same total.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/scan.bash
bundles=${UNINSTALL_SCAN_BUNDLES:-300}
entries=${UNINSTALL_SCAN_ENTRIES:-100000}
runs=${UNINSTALL_SCAN_RUNS:-5}
make_work uninstall-scan
home=$(root_home)
uninstall_folders "$home"

# Writes the tree and, one path a line, every bundle and leftover the scan must offer.
python3 - "$root" "$home" "$bundles" "$entries" "$work/expected.txt" <<'PY'
import os, sys
root, home, count, entries, expected_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
L, U = f"{root}/Library", f"{home}/Library"
folders = {"lp": f"{L}/Preferences", "la": f"{L}/LaunchAgents", "ld": f"{L}/LaunchDaemons",
           "ph": f"{L}/PrivilegedHelperTools", "si": f"{L}/StartupItems", "up": f"{U}/Preferences",
           "ua": f"{U}/LaunchAgents", "ss": f"{U}/Saved Application State", "co": f"{U}/Containers",
           "wk": f"{U}/WebKit", "as": f"{U}/Application Support", "sh": f"{root}/Users/Shared"}
for f in folders.values():
    os.makedirs(f, exist_ok=True)
expected = []
made = 0
def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)
def leftover_file(folder, name, size):
    global made
    write(f"{folders[folder]}/{name}", size); expected.append(f"{folders[folder]}/{name}"); made += 1
def leftover_folder(folder, name, files, size):
    global made
    for k in range(files):
        write(f"{folders[folder]}/{name}/item{k}", size + k)
    expected.append(f"{folders[folder]}/{name}"); made += 1
def plist(identifier, name):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>'
            f"<key>CFBundleIdentifier</key><string>{identifier}</string>"
            f"<key>CFBundleName</key><string>{name}</string>"
            "<key>CFBundleExecutable</key><string>binary</string></dict></plist>\n")
for i in range(count):
    name, ident = f"App {i:03d}", f"com.vendor{i:03d}.app{i:03d}"
    contents = f"{root}/Applications/{name}.app/Contents"
    os.makedirs(contents, exist_ok=True)
    with open(f"{contents}/Info.plist", "w") as f:
        f.write(plist(ident, name))
    write(f"{contents}/MacOS/binary", 20000 + i)
    for k in range(12):
        write(f"{contents}/Resources/resource{k}.dat", 500 + 10 * k + i)
    expected.append(f"{root}/Applications/{name}.app")
    leftover_file("up", f"{ident}.plist", 300 + i)
    leftover_folder("as", name, 3, 1000 + i)
    leftover_folder("co", ident, 3, 2000 + i)
    leftover_folder("ss", f"{ident}.savedState", 2, 400 + i)
    if i % 2 == 0: leftover_file("lp", f"{ident}.plist", 200 + i)
    if i % 3 == 0:
        leftover_file("ld", f"{ident}.helper.plist", 250 + i)
        leftover_file("ph", f"{ident}.helper", 9000 + i)
    # The shared folder's entries are named by the users: only one bearing the application's
    # whole name is its own, and "App 012 Data" beside it is a near miss.
    if i % 4 == 0:
        leftover_folder("sh", name, 2, 700 + i)
        os.mkdir(f"{folders['sh']}/{name} Data"); made += 1
    if i % 5 == 0:
        leftover_file("ua", f"{ident}.agent.plist", 260 + i)
        leftover_folder("wk", ident, 1, 800 + i)
    if i % 10 == 0: leftover_folder("si", name, 1, 100 + i)
# The rest are near misses: the vendor's other products, other vendors, folders named alike.
shares = [("up", 30), ("co", 15), ("as", 15), ("ss", 10), ("lp", 8), ("ua", 5), ("wk", 5),
          ("la", 3), ("ld", 3), ("sh", 3), ("ph", 2), ("si", 1)]
left = entries - made
weight = sum(w for _, w in shares)
for n, (folder, w) in enumerate(shares):
    quota = left * w // weight if n < len(shares) - 1 else left - sum(left * w2 // weight for _, w2 in shares[:-1])
    for k in range(quota):
        v = k % max(count, 1)
        if folder in ("co", "ss", "wk"):
            os.mkdir(f"{folders[folder]}/com.vendor{v:03d}.other{k}")
        elif folder in ("as", "sh", "si"):
            os.mkdir(f"{folders[folder]}/Vendor {v:03d} Item {k}")
        else:
            open(f"{folders[folder]}/com.vendor{v:03d}.other{k}.plist", "w").close()
with open(expected_file, "w") as f:
    f.write("\n".join(expected) + "\n")
PY

out=$(TIDVEL_ROOT="$root" "$build/bench/UninstallScanBench" "$build/Tidvel.app" "$runs" "$work/ours.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
ours_total=$(echo "$out" | awk '/^total/ {print $2}')

peer() {
  find "${folders[@]}" -mindepth 1 -maxdepth 1 >"$work/listing.txt"
  tr '\n' '\0' <"$work/expected.txt" | find -files0-from - -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
}

best_of_five "$work/find-total.txt" peer
find_total=$(cat "$work/find-total.txt")

listed=$(wc -l <"$work/listing.txt")
if ! same_sorted "$work/expected.txt" "$work/ours.txt" || [ "$find_total" != "$ours_total" ]; then
  echo "uninstall-scan: results differ (ours $(wc -l <"$work/ours.txt") items $ours_total bytes," \
       "find $(wc -l <"$work/expected.txt") items $find_total bytes)" >&2
  diff "$work/expected.txt.sorted" "$work/ours.txt.sorted" | head -5 >&2 || true
  exit 1
fi
items=$(wc -l <"$work/expected.txt")
awk -v ours="$ours" -v find_ns="$best_ns" -v items="$items" -v total="$ours_total" -v n="$bundles" -v listed="$listed" 'BEGIN {
  f = find_ns / 1e9
  printf "uninstall-scan: ratio %.2f (ours %.3f s, find %.3f s, same %d items and %d bytes, %d bundles, %d entries listed)\n", ours / f, ours, f, items, total, n, listed
}'
