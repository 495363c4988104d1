#!/usr/bin/env bash
# privacy-scan: the Privacy scan of all kinds over Chrome's and Firefox's stores with 200,000 visits
# each (and Safari's), against the sqlite3 command running the same selects on the same stores.
# Both sides must find the same number of rows in every store the scan queries.
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
source bench/scan.bash
visits=${PRIVACY_SCAN_VISITS:-200000}
make_work privacy-scan
python3 tools/browser_stores.py "$root" --visits "$visits"

user="/Users/$(python3 -c 'import os,pwd; print(pwd.getpwuid(os.getuid()).pw_name)')"
chrome="$root$user/Library/Application Support/Google/Chrome/Default"
firefox="$root$user/Library/Application Support/Firefox/Profiles/w2k9d7r3.default-release"
safari="$root$user/Library/Safari"

# One sqlite3 per store, running that store's selects one after another; the row count of each.
run_sqlite() {
  sqlite3 -readonly -batch -noheader -list "$chrome/History" \
    "select *, urls.url as url, visits.id as id from visits inner join urls on visits.url = urls.id;" \
    "select '#';" "select * from downloads order by start_time desc;" "select '#';" \
    "select * from urls inner join keyword_search_terms on keyword_search_terms.url_id = urls.id;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$chrome/Cookies" "select * from cookies order by creation_utc desc;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$chrome/Login Data" "select * from logins;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$chrome/Web Data" "select * from autofill;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$firefox/places.sqlite" \
    "select * from  moz_places inner join moz_historyvisits on moz_historyvisits.place_id = moz_places.id where moz_historyvisits.visit_type is not 7 order by id,visit_date desc;" \
    "select '#';" "select moz_annos.* from moz_annos join moz_anno_attributes on moz_anno_attributes.id = moz_annos.anno_attribute_id where moz_anno_attributes.name = 'downloads/destinationFileURI';" "select '#';" \
    "select * from moz_places inner join moz_keywords on moz_keywords.place_id = moz_places.id;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$firefox/cookies.sqlite" "select * from moz_cookies;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$firefox/formhistory.sqlite" "select * from moz_formhistory;"
  echo '#'
  sqlite3 -readonly -batch -noheader -list "$safari/History.db" \
    "select * from history_items inner join history_visits on history_visits.history_item = history_items.id order by id,visit_time desc;"
}

best_of_five "$work/sqlite.out" run_sqlite
theirs=$(awk '/^#$/ {print n; n = 0; next} {n++} END {print n}' "$work/sqlite.out" | paste -sd' ')

out=$(TIDVEL_ROOT="$root" "$build/bench/PrivacyScanBench" "$build/Tidvel.app" 5)
ours_s=$(echo "$out" | awk '/^seconds/ {print $2}')
count() { echo "$out" | awk -v b="$1" -v k="$2" '$1 == "rows" && $2 == b { name = $3; for (i = 4; i < NF; i++) name = name " " $i; if (name == k) print $NF }'; }
ours="$(count chrome 'Visit History') $(count chrome 'Downloads History') $(count chrome 'Search History')"
ours="$ours $(count chrome 'Cookies') $(count chrome 'Login History') $(count chrome 'Auto Fill History')"
ours="$ours $(count firefox 'Visit History') $(count firefox 'Downloads History') $(count firefox 'Search History')"
ours="$ours $(count firefox 'Cookies') $(count firefox 'Auto Fill History') $(count safari 'Visit History')"
if [ "$ours" != "$theirs" ]; then
  echo "privacy-scan: rows differ (ours $ours, sqlite3 $theirs)" >&2
  exit 1
fi
awk -v ours="$ours_s" -v ns="$best_ns" -v visits="$visits" 'BEGIN {
  theirs = ns / 1e9
  printf "privacy-scan: ratio %.2f (ours %.3f s, sqlite3 %.3f s, same rows, %d visits each in Chrome and Firefox)\n", ours / theirs, ours, theirs, visits
}'
