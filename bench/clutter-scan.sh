#!/usr/bin/env bash
# clutter-scan: the unused-localisation finder over 300 generated application bundles against
# find doing the same work: listing every ".lproj" folder whose name is unused (none inside an
# unused one, the skip-listed applications left out) and summing the sizes of the files below
# them (`find -type f -printf %s`; du would add the folders' own sizes). Same folders, same total.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/scan.bash
bundles=${CLUTTER_SCAN_BUNDLES:-300}
make_work clutter-scan
apps="$root/Applications"

python3 - "$apps" "$bundles" <<'PY'
import os, sys
apps, count = sys.argv[1], int(sys.argv[2])
langs = ["Base", "en", "English", "fr", "French", "de", "German", "ja", "zh_CN", "zh-Hans", "zh-Hant",
         "pt-BR", "es", "it", "ko", "ru", "nl", "sv"]
def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)
for i in range(count):
    name = "Safari.app" if i == 0 else f"App {i:03d}.app"
    res = f"{apps}/{name}/Contents/Resources"
    for j, lang in enumerate(langs):
        for k in range(3):
            write(f"{res}/{lang}.lproj/Strings{k}.strings", 100 + i + j * 7 + k)
    for k in range(20):
        write(f"{res}/image{k}.png", 1000 + k)
    write(f"{apps}/{name}/Contents/MacOS/binary", 5000)
    fw = f"{apps}/{name}/Contents/Frameworks/Kit.framework/Resources"
    for lang in ("fr", "de", "en"):
        write(f"{fw}/{lang}.lproj/Kit.strings", 50 + i)
PY

out=$(TIDVEL_ROOT="$root" "$build/bench/ClutterScanBench" "$build/Tidvel.app" 5 "$work/ours.txt" "$work/names.txt")
ours=$(echo "$out" | awk '/^seconds/ {print $2}')
ours_total=$(echo "$out" | awk '/^total/ {print $2}')

blacklist=("Xcode.app" "iBook.app" "iMovie.app" "App Store.app" "iBooks.app" "Mail.app" "Photos.photoslibrary"
  "Messages.app" "Calendar.app" "FaceTime.app" "Notes.app" "Contacts.app" "System Preferences.app" "Font Book.app"
  "Dictionary.app" "Calculator.app" "Siri.app" "Automator.app" "Chess.app" "Photo Booth.app" "QuickTime Player.app"
  "Preview.app" "iTunes.app" "Safari.app" "Dashboard.app" "DVD Player.app" "Image Capture.app" "Launchpad.app"
  "Maps.app" "Mission Control.app" "Time Machine.app" "TextEdit.app" "Stickies.app" "Reminders.app" "Utilities"
  "Photos.app" "Game Center.app" "Quandrill.app" "Tidvel.app" "Vossmire.app")
skips=(-path "$apps/.*")
for b in "${blacklist[@]}"; do skips+=(-o -path "$apps/$b"); done

peer() {
  # The unused folders, the outermost only, then the sizes of the files below them.
  find "$apps" -mindepth 1 \( "${skips[@]}" \) -prune -o -type d -name '*.lproj' -print |
    awk -v names="$work/names.txt" 'BEGIN { while ((getline n < names) > 0) unused[n] = 1 }
      { n = split($0, p, "/"); if (!(p[n] in unused)) next
        for (i = 1; i < n; i++) if (p[i] in unused) next
        print }' >"$work/find.txt"
  tr '\n' '\0' <"$work/find.txt" | find -files0-from - -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
}

best_of_five "$work/find-total.txt" peer
find_total=$(cat "$work/find-total.txt")

if ! same_sorted "$work/find.txt" "$work/ours.txt" || [ "$find_total" != "$ours_total" ]; then
  echo "clutter-scan: results differ (ours $(wc -l <"$work/ours.txt") folders $ours_total bytes," \
       "find $(wc -l <"$work/find.txt") folders $find_total bytes)" >&2
  diff "$work/find.txt.sorted" "$work/ours.txt.sorted" | head -5 >&2 || true
  exit 1
fi
folders=$(wc -l <"$work/find.txt")
awk -v ours="$ours" -v find_ns="$best_ns" -v folders="$folders" -v total="$ours_total" -v n="$bundles" 'BEGIN {
  f = find_ns / 1e9
  printf "clutter-scan: ratio %.2f (ours %.3f s, find %.3f s, same %d folders and %d bytes, %d bundles)\n", ours / f, ours, f, folders, total, n
}'
