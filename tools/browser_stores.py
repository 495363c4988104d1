#!/usr/bin/env python3
"""Writes the stores of Chrome, Firefox and Safari as a used Mac holds them, below a folder that
stands for "/": the tables the browsers have (every column of each, not only those Tidvel reads),
a few dozen realistic rows in each, downloads whose files exist and some whose files are gone, and
the local-storage files. Shared by tools/make-sample-home, the tests and the benchmarks.

    tools/browser_stores.py ROOT [--user-folder MACPATH] [--home MACPATH] [--visits N]
                            [--seed S] [--manifest FILE] [--link-out MACPATH]...

--user-folder  where the browsers' data lies, "/Users/<login name>" by default;
--home         the account's home folder, which holds the shared cookie file;
--visits       the number of visits in Chrome and in Firefox (benchmarks), a few dozen by default;
--manifest     writes what was made as JSON, for tests to compare with.
--link-out     a store (a Mac path, repeatable) moved out to "<user folder>/Documents/Linked" with a
               link to it left in its place, as a user who keeps it elsewhere has it.

Names are written the way the browsers write them ("Cookies", "Login Data", "Profiles"), and the
Firefox stores are in WAL mode with their latest rows still in the "-wal" file, as a running
Firefox leaves them.
"""

import argparse
import json
import os
import plistlib
import pwd
import random
import shutil
import sqlite3
import struct
import tempfile
import time
import uuid

CHROME_EPOCH = 11644473600
MAC_EPOCH = 978307200

SITES = [
    ("https://www.google.com/", "Google"),
    ("https://github.com/", "GitHub: Let's build from here"),
    ("https://en.wikipedia.org/wiki/Main_Page", "Wikipedia, the free encyclopedia"),
    ("https://www.youtube.com/", "YouTube"),
    ("https://news.ycombinator.com/", "Hacker News"),
    ("https://stackoverflow.com/questions", "Newest Questions - Stack Overflow"),
    ("https://www.apple.com/macbook-pro/", "MacBook Pro - Apple"),
    ("https://www.amazon.com/", "Amazon.com. Spend less. Smile more."),
    ("https://www.reddit.com/r/macapps/", "r/macapps"),
    ("https://mail.google.com/mail/u/0/#inbox", "Inbox (3) - jane.appleseed@example.com - Gmail"),
    ("https://docs.python.org/3/library/sqlite3.html", "sqlite3 — DB-API 2.0 interface for SQLite databases"),
    ("https://www.bbc.co.uk/news", "Home - BBC News"),
    ("https://www.nytimes.com/", "The New York Times - Breaking News"),
    ("https://developer.apple.com/documentation/", "Apple Developer Documentation"),
    ("https://maps.google.com/", "Google Maps"),
]
COOKIE_HOSTS = [".google.com", "www.google.com", ".github.com", "github.com", ".youtube.com",
                ".wikipedia.org", ".amazon.com", "www.amazon.com", ".reddit.com", ".nytimes.com",
                ".apple.com", "stackoverflow.com"]
COOKIE_NAMES = ["NID", "SID", "_ga", "_gid", "session-id", "logged_in", "PREF", "VISITOR_INFO1_LIVE",
                "csrftoken", "ubid-main", "__Secure-3PSID", "_octo"]
SEARCHES = ["sqlite wal mode", "macbook pro battery replacement", "how to clear browser cache",
            "python plistlib binary", "weather berlin"]


class Store:
    def __init__(self, root, user_folder, home, seed, visits):
        self.root = os.path.abspath(root)
        self.user = user_folder.rstrip("/")
        self.home = home.rstrip("/") or "/"
        self.rng = random.Random(seed)
        self.now = time.time()
        self.visits = visits
        self.manifest = {}
        self.written = []

    def host(self, mac_path):
        return os.path.join(self.root, mac_path.lstrip("/"))

    def write(self, mac_path, data, age_days=None, mode=None):
        path = self.host(mac_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(data, int):
            data = bytes((i * 7 + 3) % 256 for i in range(data))
        elif isinstance(data, str):
            data = data.encode()
        with open(path, "wb") as out:
            out.write(data)
        if mode is not None:
            os.chmod(path, mode)
        stamp = self.now - (age_days if age_days is not None else self.rng.uniform(1, 90)) * 86400
        os.utime(path, (stamp, stamp))
        self.written.append(mac_path)
        return len(data)

    def when(self, low_days=0.1, high_days=120):
        return self.now - self.rng.uniform(low_days, high_days) * 86400

    def database(self, mac_path, schema, fill, wal=False, tail=None):
        """Creates a store: schema and rows, then for WAL stores more rows left in the -wal file."""
        path = self.host(mac_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        for suffix in ("", "-wal", "-shm", "-journal"):
            if os.path.exists(path + suffix):
                os.remove(path + suffix)
        self.written.append(mac_path)
        if wal:
            self.written.append(mac_path + "-wal")
        if not wal:
            con = sqlite3.connect(path)
            con.executescript(schema)
            fill(con)
            con.commit()
            con.close()
            return
        # A WAL store as a running browser leaves it: the file itself checkpointed, the last
        # transactions only in "-wal". Built beside, copied while still open, so nothing is folded in.
        work = tempfile.mkdtemp(prefix="tidvel-store-")
        try:
            scratch = os.path.join(work, os.path.basename(path))
            con = sqlite3.connect(scratch, isolation_level=None)
            con.execute("PRAGMA journal_mode=WAL")
            con.execute("PRAGMA wal_autocheckpoint=0")
            con.executescript(schema)
            con.execute("BEGIN")
            fill(con)
            con.execute("COMMIT")
            con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
            if tail:
                con.execute("BEGIN")
                tail(con)
                con.execute("COMMIT")
            shutil.copyfile(scratch, path)
            if os.path.exists(scratch + "-wal"):
                shutil.copyfile(scratch + "-wal", path + "-wal")
            con.close()
        finally:
            shutil.rmtree(work, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# Chrome

CHROME_HISTORY = """
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT,url LONGVARCHAR,title LONGVARCHAR,visit_count INTEGER DEFAULT 0 NOT NULL,typed_count INTEGER DEFAULT 0 NOT NULL,last_visit_time INTEGER NOT NULL,hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT,url INTEGER NOT NULL,visit_time INTEGER NOT NULL,from_visit INTEGER,transition INTEGER DEFAULT 0 NOT NULL,segment_id INTEGER,visit_duration INTEGER DEFAULT 0 NOT NULL,incremented_omnibox_typed_score BOOLEAN DEFAULT FALSE NOT NULL,opener_visit INTEGER,originator_cache_guid TEXT,originator_visit_id INTEGER,originator_from_visit INTEGER,originator_opener_visit INTEGER,is_known_to_sync BOOLEAN DEFAULT FALSE NOT NULL,consider_for_ntp_most_visited BOOLEAN DEFAULT FALSE NOT NULL,external_referrer_url TEXT,visited_link_id INTEGER);
CREATE TABLE visit_source(id INTEGER PRIMARY KEY,source INTEGER NOT NULL);
CREATE TABLE visited_links(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,link_url_id INTEGER NOT NULL,top_level_url LONGVARCHAR NOT NULL,frame_url LONGVARCHAR NOT NULL,visit_count INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL,url_id INTEGER NOT NULL,term LONGVARCHAR NOT NULL,normalized_term LONGVARCHAR NOT NULL);
CREATE TABLE downloads (id INTEGER PRIMARY KEY,guid VARCHAR NOT NULL,current_path LONGVARCHAR NOT NULL,target_path LONGVARCHAR NOT NULL,start_time INTEGER NOT NULL,received_bytes INTEGER NOT NULL,total_bytes INTEGER NOT NULL,state INTEGER NOT NULL,danger_type INTEGER NOT NULL,interrupt_reason INTEGER NOT NULL,hash BLOB NOT NULL,end_time INTEGER NOT NULL,opened INTEGER NOT NULL,last_access_time INTEGER NOT NULL,transient INTEGER NOT NULL,referrer VARCHAR NOT NULL,site_url VARCHAR NOT NULL,embedder_download_data VARCHAR NOT NULL,tab_url VARCHAR NOT NULL,tab_referrer_url VARCHAR NOT NULL,http_method VARCHAR NOT NULL,by_ext_id VARCHAR NOT NULL,by_ext_name VARCHAR NOT NULL,by_web_app_id VARCHAR NOT NULL DEFAULT '',etag VARCHAR NOT NULL,last_modified VARCHAR NOT NULL,mime_type VARCHAR(255) NOT NULL,original_mime_type VARCHAR(255) NOT NULL);
CREATE TABLE downloads_url_chains (id INTEGER NOT NULL,chain_index INTEGER NOT NULL,url LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index) );
CREATE TABLE downloads_slices (download_id INTEGER NOT NULL,offset INTEGER NOT NULL,received_bytes INTEGER NOT NULL,finished INTEGER NOT NULL DEFAULT 0,PRIMARY KEY (download_id, offset) );
CREATE TABLE segments (id INTEGER PRIMARY KEY,name VARCHAR,url_id INTEGER NON NULL);
CREATE TABLE segment_usage (id INTEGER PRIMARY KEY,segment_id INTEGER NOT NULL,time_slot INTEGER NOT NULL,visit_count INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE content_annotations (visit_id INTEGER PRIMARY KEY,visibility_score NUMERIC,floc_protected_score NUMERIC,categories VARCHAR,page_topics_model_version INTEGER,annotation_flags INTEGER NOT NULL,entities VARCHAR,related_searches VARCHAR,search_normalized_url VARCHAR,search_terms LONGVARCHAR,alternative_title VARCHAR,page_language VARCHAR,password_state INTEGER DEFAULT 0 NOT NULL,has_url_keyed_image BOOLEAN NOT NULL);
CREATE INDEX visits_url_index ON visits (url);
CREATE INDEX visits_from_index ON visits (from_visit);
CREATE INDEX visits_time_index ON visits (visit_time);
CREATE INDEX urls_url_index ON urls (url);
CREATE INDEX keyword_search_terms_index1 ON keyword_search_terms (keyword_id, normalized_term);
CREATE INDEX keyword_search_terms_index2 ON keyword_search_terms (url_id);
CREATE INDEX keyword_search_terms_index3 ON keyword_search_terms (term);
CREATE INDEX segments_name ON segments(name);
CREATE INDEX segments_url_id ON segments(url_id);
CREATE UNIQUE INDEX visited_links_index ON visited_links (link_url_id, top_level_url, frame_url);
"""

CHROME_COOKIES = """
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port INTEGER NOT NULL,last_update_utc INTEGER NOT NULL,source_type INTEGER NOT NULL,has_cross_site_ancestor INTEGER NOT NULL);
CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, has_cross_site_ancestor, name, path, source_scheme, source_port);
"""

CHROME_LOGINS = """
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE logins (origin_url VARCHAR NOT NULL, action_url VARCHAR, username_element VARCHAR, username_value VARCHAR, password_element VARCHAR, password_value BLOB, submit_element VARCHAR, signon_realm VARCHAR NOT NULL, date_created INTEGER NOT NULL, blacklisted_by_user INTEGER NOT NULL, scheme INTEGER NOT NULL, password_type INTEGER, times_used INTEGER, form_data BLOB, display_name VARCHAR, icon_url VARCHAR, federation_url VARCHAR, skip_zero_click INTEGER, generation_upload_status INTEGER, possible_username_pairs BLOB, id INTEGER PRIMARY KEY AUTOINCREMENT, date_last_used INTEGER NOT NULL DEFAULT 0, moving_blocked_for BLOB, date_password_modified INTEGER NOT NULL DEFAULT 0, sender_email VARCHAR, sender_name VARCHAR, date_received INTEGER, sharing_notification_displayed INTEGER NOT NULL DEFAULT 0, keychain_identifier BLOB, sender_profile_image_url VARCHAR, UNIQUE (origin_url, username_element, username_value, password_element, signon_realm));
CREATE INDEX logins_signon ON logins (signon_realm);
CREATE TABLE stats (origin_domain VARCHAR NOT NULL, username_value VARCHAR, dismissal_count INTEGER, update_time INTEGER NOT NULL, UNIQUE(origin_domain, username_value));
CREATE TABLE insecure_credentials (parent_id INTEGER REFERENCES logins ON UPDATE CASCADE ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, insecurity_type INTEGER NOT NULL, create_time INTEGER NOT NULL, is_muted INTEGER NOT NULL DEFAULT 0, trigger_notification_from_backend INTEGER NOT NULL DEFAULT 0, UNIQUE (parent_id, insecurity_type));
CREATE TABLE password_notes (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, parent_id INTEGER NOT NULL REFERENCES logins ON UPDATE CASCADE ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED, key VARCHAR NOT NULL, value BLOB, date_created INTEGER NOT NULL, confidential INTEGER, UNIQUE (parent_id, key));
"""

CHROME_WEB_DATA = """
CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, date_created INTEGER DEFAULT 0, date_last_used INTEGER DEFAULT 0, count INTEGER DEFAULT 1, PRIMARY KEY (name, value));
CREATE INDEX autofill_name ON autofill (name);
CREATE INDEX autofill_name_value_lower ON autofill (name, value_lower);
CREATE TABLE keywords (id INTEGER PRIMARY KEY,short_name VARCHAR NOT NULL,keyword VARCHAR NOT NULL,favicon_url VARCHAR NOT NULL,url VARCHAR NOT NULL,safe_for_autoreplace INTEGER,originating_url VARCHAR,date_created INTEGER DEFAULT 0,usage_count INTEGER DEFAULT 0,input_encodings VARCHAR,suggest_url VARCHAR,prepopulate_id INTEGER DEFAULT 0,created_by_policy INTEGER DEFAULT 0,last_modified INTEGER DEFAULT 0,sync_guid VARCHAR,alternate_urls VARCHAR,image_url VARCHAR,search_url_post_params VARCHAR,suggest_url_post_params VARCHAR,image_url_post_params VARCHAR,new_tab_url VARCHAR,last_visited INTEGER DEFAULT 0, created_from_play_api INTEGER DEFAULT 0, is_active INTEGER DEFAULT 0, starter_pack_id INTEGER DEFAULT 0, enforced_by_policy INTEGER DEFAULT 0, featured_by_policy INTEGER DEFAULT 0);
CREATE TABLE credit_cards (guid VARCHAR PRIMARY KEY, name_on_card VARCHAR, expiration_month INTEGER, expiration_year INTEGER, card_number_encrypted BLOB, date_modified INTEGER NOT NULL DEFAULT 0, origin VARCHAR DEFAULT '', use_count INTEGER NOT NULL DEFAULT 0, use_date INTEGER NOT NULL DEFAULT 0, billing_address_id VARCHAR, nickname VARCHAR);
"""


def chrome_time(unix):
    return int((unix + CHROME_EPOCH) * 1_000_000)


def _crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def _varint(n):
    out = b""
    while n >= 0x80:
        out += bytes([(n & 0x7F) | 0x80])
        n >>= 7
    return out + bytes([n])


def _log_records(payloads):
    """LevelDB's log format: each payload one FULL record (they are all far below a 32 KiB block)."""
    out = b""
    for data in payloads:
        room = 32768 - len(out) % 32768
        if room < 7 + len(data):
            out += b"\0" * room
        crc = _crc32c(b"\x01" + data)
        masked = (((crc >> 15) | (crc << 17)) + 0xA282EAD8) & 0xFFFFFFFF
        out += struct.pack("<IHB", masked, len(data), 1) + data
    return out


def leveldb(path, entries):
    """A LevelDB database as LevelDB leaves it before its first compaction: its entries in the write-ahead
    log 000003.log, which LevelDB reads back at its next open."""
    os.makedirs(path, exist_ok=True)
    batch = struct.pack("<QI", 1, len(entries))
    for key, value in entries:
        batch += b"\x01" + _varint(len(key)) + key + _varint(len(value)) + value
    with open(os.path.join(path, "000003.log"), "wb") as out:
        out.write(_log_records([batch]))
    comparator = b"leveldb.BytewiseComparator"
    edit = b"\x01" + _varint(len(comparator)) + comparator + b"\x02" + _varint(3) + b"\x03" + _varint(4)
    edit += b"\x04" + _varint(len(entries))
    with open(os.path.join(path, "MANIFEST-000002"), "wb") as out:
        out.write(_log_records([edit]))
    with open(os.path.join(path, "CURRENT"), "w") as out:
        out.write("MANIFEST-000002\n")
    open(os.path.join(path, "LOCK"), "wb").close()


def proto_db(s, mac_path, guids, made):
    """Chrome's shared proto database (LevelDB), where each download is kept a second time, keyed by its
    GUID, beside the records of other clients; and its metadata database inside it."""
    path = s.host(mac_path)
    if os.path.exists(path):
        shutil.rmtree(path)
    entries = [(f"14_browser_download,{guid}".encode(), b"\x0a\x24" + guid.encode() + b"\x12\x08download\x18\x01")
               for guid in guids]
    others = [(b"23_notification,7", b"\x0a\x05hello"), (b"31_commerce_subscription,shoes", b"\x08\x02")]
    leveldb(path, sorted(entries + others))
    leveldb(os.path.join(path, "metadata"), [(b"14", b"\x08\x01")])
    made["proto_db_others"] = sorted(k.decode() for k, _ in others)


def chrome(s):
    base = f"{s.user}/Library/Application Support/Google/Chrome"
    default = f"{base}/Default"
    made = {"folder": default}
    s.write(f"{base}/Local State", '{"profile":{"info_cache":{"Default":{"name":"Person 1"}}}}')
    s.write(f"{default}/Preferences", '{"profile":{"name":"Person 1"}}')

    visit_count = s.visits if s.visits else 48
    url_rows = []
    for i, (url, title) in enumerate(SITES, start=1):
        url_rows.append((i, url, title))
    extra = max(0, visit_count // 5 - len(url_rows))
    for i in range(extra):
        n = len(url_rows) + 1
        url_rows.append((n, f"https://example.org/articles/{n}?ref=feed", f"Article {n} - Example"))
    searches = []
    for term in SEARCHES:
        n = len(url_rows) + 1
        query = term.replace(" ", "+")
        url_rows.append((n, f"https://www.google.com/search?q={query}&oq={query}", f"{term} - Google Search"))
        searches.append((n, term))

    visits = []
    last = {}
    # The pages searched from: the first visited a few times, every other one once only.
    search_ids = {n for n, _ in searches}
    browsed = [row for row in url_rows if row[0] not in search_ids]
    for k in range(visit_count):
        if k < len(url_rows):
            url_id = url_rows[k][0]
        else:
            url_id = browsed[s.rng.randrange(len(browsed))][0]
            if k >= visit_count - 2:
                url_id = searches[0][0]
        stamp = s.when()
        last[url_id] = max(last.get(url_id, 0), stamp)
        # Visit ids are the browser's own and far from the page ids.
        visits.append((501 + k, url_id, chrome_time(stamp), 0, 805306368 + s.rng.randrange(8),
                       s.rng.randrange(0, 60_000_000)))

    downloads = [
        ("Quarterly Report.pdf", True, 48_213), ("budget%202024.xlsx", True, 20_480),
        ("Slack-4.36.140-macOS.dmg", True, 131_072), ("IMG_4521.HEIC", False, 2_412_544),
        ("old-invoice.zip", False, 88_000),
    ]
    made["downloads"] = []
    made["download_files"] = []
    for name, present, size in downloads:
        path = f"{s.user}/Downloads/{name}"
        made["downloads"].append(path)
        if present:
            s.write(path, size)
            made["download_files"].append({"path": path, "size": size})

    cookies = []
    for i in range(30):
        host = COOKIE_HOSTS[i % len(COOKIE_HOSTS)]
        name = COOKIE_NAMES[(i * 5) % len(COOKIE_NAMES)] + ("" if i < len(COOKIE_NAMES) else f"_{i}")
        created = chrome_time(s.when()) + i  # unique creation times, as Chrome keeps them
        expires = chrome_time(s.now + s.rng.uniform(30, 400) * 86400)
        cookies.append((created, host, name, expires))
    made["cookie_hosts"] = sorted({c[1] for c in cookies})

    logins = [
        ("https://accounts.google.com/signin/v2", "https://accounts.google.com/", "jane.appleseed@example.com"),
        ("https://github.com/login", "https://github.com/", "jappleseed"),
        ("https://www.amazon.com/ap/signin", "https://www.amazon.com/", "jane@example.com"),
        ("https://router.local/", "https://router.local/", ""),
    ]
    forms = [("email", "jane.appleseed@example.com"), ("firstname", "Jane"), ("lastname", "Appleseed"),
             ("city", "Berlin"), ("city", "Berlin, Germany"), ("zip", "10115"), ("q", "sqlite wal mode"),
             ("phone", "+49 30 1234567"), ("company", "Example GmbH"), ("address", "Unter den Linden 1"),
             ("search", "weather"), ("username", "jappleseed")]

    download_guids = [str(uuid.UUID(int=s.rng.getrandbits(128))).upper() for _ in downloads]
    made["download_guids"] = download_guids

    def fill_history(con):
        con.executemany("INSERT INTO meta VALUES (?, ?)", [("version", "67"), ("last_compatible_version", "16")])
        con.executemany("INSERT INTO urls (id, url, title, visit_count, typed_count, last_visit_time, hidden) "
                        "VALUES (?, ?, ?, ?, ?, ?, 0)",
                        [(i, u, t, 1 + i % 7, i % 3, chrome_time(last.get(i, s.now - 86400 * 30))) for i, u, t in url_rows])
        con.executemany("INSERT INTO visits (id, url, visit_time, from_visit, transition, visit_duration) "
                        "VALUES (?, ?, ?, ?, ?, ?)", visits)
        con.executemany("INSERT INTO visit_source VALUES (?, ?)", [(v[0], 0) for v in visits[:20]])
        # Each visited page is a visited link too, which its visits name.
        con.execute("INSERT INTO visited_links (id, link_url_id, top_level_url, frame_url, visit_count) "
                    "SELECT visits.url, visits.url, urls.url, urls.url, count(*) FROM visits JOIN urls ON urls.id = "
                    "visits.url GROUP BY visits.url")
        con.execute("UPDATE visits SET visited_link_id = url")
        con.executemany("INSERT INTO keyword_search_terms VALUES (2, ?, ?, ?)",
                        [(uid, term, term.lower()) for uid, term in searches])
        for n, (name, present, size) in enumerate(downloads, start=1):
            path = f"{s.user}/Downloads/{name}"
            start = chrome_time(s.when(1, 60))
            con.execute(
                "INSERT INTO downloads VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 0, X'', ?, 0, 0, 0, ?, ?, '', ?, '', 'GET', "
                "'', '', '', ?, ?, ?, ?)",
                (n, download_guids[n - 1], path, path, start, size, size, start + 4_000_000,
                 "https://www.google.com/", "https://example.com/", "https://example.com/downloads",
                 f'"{s.rng.getrandbits(32):x}"', "Tue, 02 Jan 2024 10:00:00 GMT", "application/octet-stream",
                 "application/octet-stream"))
            con.execute("INSERT INTO downloads_url_chains VALUES (?, 0, ?)", (n, f"https://example.com/files/{n}"))
        con.executemany("INSERT INTO segments (id, name, url_id) VALUES (?, ?, ?)",
                        [(i, u.split("/")[2], i) for i, u, _ in url_rows[:10]])
        con.executemany("INSERT INTO segment_usage (segment_id, time_slot, visit_count) VALUES (?, ?, 2)",
                        [(i, chrome_time(s.now - 86400 * (i % 5))) for i, _, _ in url_rows[:10]])

    s.database(f"{default}/History", CHROME_HISTORY, fill_history)
    proto_db(s, f"{default}/shared_proto_db", download_guids, made)

    def fill_cookies(con):
        con.executemany("INSERT INTO meta VALUES (?, ?)", [("version", "21"), ("last_compatible_version", "21")])
        con.executemany("INSERT INTO cookies VALUES (?, ?, '', ?, '', X'7631304a5c', '/', ?, 1, ?, ?, 1, 1, 1, ?, 2, "
                        "443, ?, 0, 0)",
                        [(c, h, n, e, i % 2, c + 1000, i % 3 - 1, c) for i, (c, h, n, e) in enumerate(cookies)])

    s.database(f"{default}/Cookies", CHROME_COOKIES, fill_cookies)

    def fill_logins(con):
        con.executemany("INSERT INTO meta VALUES (?, ?)", [("version", "40"), ("last_compatible_version", "40")])
        for n, (origin, realm, user) in enumerate(logins, start=1):
            con.execute("INSERT INTO logins (origin_url, action_url, username_element, username_value, "
                        "password_element, password_value, submit_element, signon_realm, date_created, "
                        "blacklisted_by_user, scheme, password_type, times_used, id, date_last_used) "
                        "VALUES (?, ?, 'username', ?, 'password', X'763130e4f1', '', ?, ?, 0, 0, 0, ?, ?, ?)",
                        (origin, origin, user, realm, chrome_time(s.when(20, 300)), n % 5, n, chrome_time(s.when())))
            # A note and a breach mark hang on each login by its id, and go with it.
            con.execute("INSERT INTO password_notes (parent_id, key, value, date_created, confidential) "
                        "VALUES (?, 'note', ?, ?, 1)", (n, f"recovery code {n}-{n * 7}".encode(), chrome_time(s.when())))
            con.execute("INSERT INTO insecure_credentials VALUES (?, 0, ?, 0, 0)", (n, chrome_time(s.when())))

    s.database(f"{default}/Login Data", CHROME_LOGINS, fill_logins)

    def fill_web_data(con):
        con.executemany("INSERT INTO meta VALUES (?, ?)", [("version", "122"), ("last_compatible_version", "122")])
        con.executemany("INSERT INTO autofill VALUES (?, ?, ?, ?, ?, ?)",
                        [(n, v, v.lower(), int(s.when(30, 300)), int(s.when()), 1 + i % 4)
                         for i, (n, v) in enumerate(forms)])
        con.execute("INSERT INTO keywords (id, short_name, keyword, favicon_url, url) VALUES (2, 'Google', "
                    "'google.com', 'https://www.google.com/favicon.ico', 'https://www.google.com/search?q={searchTerms}')")

    s.database(f"{default}/Web Data", CHROME_WEB_DATA, fill_web_data)

    local = f"{default}/Local Storage"
    sizes = {}
    sizes["https_www.youtube.com_0.localstorage"] = s.write(f"{local}/https_www.youtube.com_0.localstorage", 6144)
    s.write(f"{local}/https_www.youtube.com_0.localstorage-journal", 512)
    sizes["https_github.com_0.localstorage"] = s.write(f"{local}/https_github.com_0.localstorage", 3072)
    s.write(f"{local}/.DS_Store", 6148)
    # The local storage of current Chrome: a LevelDB folder, as large as what it holds.
    sizes["leveldb"] = 0
    for name, size in (("CURRENT", 16), ("LOCK", 0), ("LOG", 310), ("MANIFEST-000001", 41), ("000003.log", 2_048)):
        sizes["leveldb"] += s.write(f"{local}/leveldb/{name}", size)
    made.update({"visits": len(visits), "urls": len(url_rows), "searches": len(searches), "cookies": len(cookies),
                 "logins": len(logins), "autofill": len(forms), "local_storage": sizes,
                 "visit_ids": [v[0] for v in visits[:3]],
                 "search_pages": {str(n): sum(1 for v in visits if v[1] == n) for n, _ in searches}})
    s.manifest["chrome"] = made


# ---------------------------------------------------------------------------------------------
# Firefox

FIREFOX_PLACES = """
CREATE TABLE moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host) );
CREATE TABLE moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);
CREATE TABLE moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);
CREATE TABLE moz_inputhistory (  place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, use_count INTEGER, PRIMARY KEY (place_id, input));
CREATE TABLE moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, syncChangeCounter INTEGER NOT NULL DEFAULT 1);
CREATE TABLE moz_keywords (  id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, place_id INTEGER, post_data TEXT);
CREATE TABLE moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);
CREATE TABLE moz_annos (  id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);
CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID ;
CREATE UNIQUE INDEX moz_places_url_hashindex ON moz_places (url_hash, url);
CREATE INDEX moz_places_hostindex ON moz_places (rev_host);
CREATE INDEX moz_places_visitcount ON moz_places (visit_count);
CREATE INDEX moz_places_lastvisitdateindex ON moz_places (last_visit_date);
CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid);
CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);
CREATE INDEX moz_historyvisits_fromindex ON moz_historyvisits (from_visit);
CREATE INDEX moz_historyvisits_dateindex ON moz_historyvisits (visit_date);
CREATE UNIQUE INDEX moz_annos_placeattributeindex ON moz_annos (place_id, anno_attribute_id);
CREATE UNIQUE INDEX moz_keywords_placepostdata_uniqueindex ON moz_keywords (place_id, post_data);
"""

FIREFOX_COOKIES = """
CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, baseDomain TEXT, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0, isPartitionedAttributeSet INTEGER DEFAULT 0, CONSTRAINT moz_uniqueid UNIQUE (name, host, path, originAttributes));
"""

FIREFOX_FORMS = """
CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT NOT NULL, value TEXT NOT NULL, timesUsed INTEGER, firstUsed INTEGER, lastUsed INTEGER, guid TEXT);
CREATE TABLE moz_deleted_formhistory (id INTEGER PRIMARY KEY, timeDeleted INTEGER, guid TEXT);
CREATE TABLE moz_sources (id INTEGER PRIMARY KEY, source TEXT NOT NULL);
CREATE TABLE moz_history_to_sources (history_id INTEGER, source_id INTEGER, PRIMARY KEY (history_id, source_id), FOREIGN KEY (history_id) REFERENCES moz_formhistory(id) ON DELETE CASCADE, FOREIGN KEY (source_id) REFERENCES moz_sources(id) ON DELETE CASCADE) WITHOUT ROWID;
CREATE INDEX moz_formhistory_index ON moz_formhistory (fieldname);
CREATE INDEX moz_formhistory_lastused_index ON moz_formhistory (lastUsed);
CREATE INDEX moz_formhistory_guid_index ON moz_formhistory (guid);
"""


def micro(unix):
    return int(unix * 1_000_000)


def firefox(s):
    base = f"{s.user}/Library/Application Support/Firefox"
    release = f"{base}/Profiles/w2k9d7r3.default-release"
    # The empty profile a first run leaves beside the one in use; its random name sorts after it.
    legacy = f"{base}/Profiles/zq4hz8x1.default"
    other = f"{base}/Profiles/t0v9n2bc.work"
    s.write(f"{base}/profiles.ini",
            "[Install4F96D1932A9F858E]\nDefault=Profiles/w2k9d7r3.default-release\nLocked=1\n\n"
            "[Profile2]\nName=work\nIsRelative=1\nPath=Profiles/t0v9n2bc.work\n\n"
            "[Profile1]\nName=default\nIsRelative=1\nPath=Profiles/zq4hz8x1.default\nDefault=1\n\n"
            "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/w2k9d7r3.default-release\n\n"
            "[General]\nStartWithLastProfile=1\nVersion=2\n")
    s.write(f"{base}/installs.ini", "[4F96D1932A9F858E]\nDefault=Profiles/w2k9d7r3.default-release\nLocked=1\n")
    s.write(f"{legacy}/times.json", '{"created":1580000000000,"firstUse":null}')
    s.write(f"{other}/times.json", '{"created":1690000000000,"firstUse":null}')
    s.write(f"{other}/prefs.js", 'user_pref("browser.startup.homepage", "about:home");\n')
    made = {"profile": release, "profiles": [legacy, release, other]}

    visit_count = s.visits if s.visits else 40
    places = []
    for i, (url, title) in enumerate(SITES, start=1):
        host = url.split("/")[2]
        places.append((i, url, title, host[::-1] + "."))
    for i in range(max(0, visit_count // 5 - len(places))):
        n = len(places) + 1
        places.append((n, f"https://example.org/articles/{n}?ref=feed", f"Article {n} - Example", "gro.elpmaxe."))
    download_names = [("Firefox Setup.dmg", True, 65_536), ("notes 2024.txt", True, 1_200),
                      ("removed-long-ago.pdf", False, 4_096)]
    for name, _, _ in download_names:
        n = len(places) + 1
        places.append((n, f"https://example.com/files/{n}", name, "moc.elpmaxe."))
    visits = []
    # The last few visits are only in the WAL, where a running Firefox keeps them.
    late = min(5, visit_count)
    # The last download's page was never browsed: only its download visit holds it.
    download_only = len(places)
    for k in range(visit_count):
        place = places[k % len(places)][0] if k < len(places) else places[s.rng.randrange(len(places))][0]
        if place == download_only:
            place = 1
        visits.append((3001 + k, 0, place, micro(s.when()), 1 + s.rng.randrange(2), 0))
    keywords = [("w", 3), ("so", 6), ("py", 11)]
    cookies = []
    for i in range(24):
        host = COOKIE_HOSTS[(i * 7) % len(COOKIE_HOSTS)]
        cookies.append((101 + i, host.lstrip("."), COOKIE_NAMES[i % len(COOKIE_NAMES)] + f"_{i}", host,
                        int(s.now + s.rng.uniform(10, 300) * 86400), micro(s.when()), micro(s.when())))
    forms = [("searchbar-history", "sqlite wal"), ("email", "jane.appleseed@example.com"), ("name", "Jane Appleseed"),
             ("city", "Berlin"), ("search", "firefox profiles folder"), ("q", "weather"), ("postcode", "10115")]

    made["downloads"] = []
    made["download_files"] = []
    annos = []
    download_visits = []
    for j, (name, present, size) in enumerate(download_names):
        place = len(places) - len(download_names) + 1 + j
        path = f"{s.user}/Downloads/{name}"
        made["downloads"].append(path)
        if present:
            s.write(path, size)
            made["download_files"].append({"path": path, "size": size})
        added = micro(s.when(1, 40))
        # Firefox's download list is made from the download's visit (type 7) to its address.
        download_visits.append((3001 + visit_count + j, 0, place, added, 7, 0))
        uri = "file://" + path.replace(" ", "%20")
        annos.append((11 + 2 * j, place, 1, uri, added))
        annos.append((12 + 2 * j, place, 2, json.dumps({"state": 1, "endTime": added // 1000 + 900,
                                                        "fileSize": size}, separators=(",", ":")), added))

    def fill_places(con):
        origins = {}
        for _, u, _, _ in places:
            prefix, host = u.split("/")[0] + "//", u.split("/")[2]
            origins.setdefault((prefix, host), len(origins) + 1)
        con.executemany("INSERT INTO moz_origins (id, prefix, host, frecency) VALUES (?, ?, ?, 100)",
                        [(n, p, h) for (p, h), n in origins.items()])
        # The counts and last times as Firefox keeps them: those of the place's visits.
        count, latest = {}, {}
        for v in visits + download_visits:
            # Firefox does not count download visits, but dates the place by them.
            if v[4] != 7:
                count[v[2]] = count.get(v[2], 0) + 1
            latest[v[2]] = max(latest.get(v[2], 0), v[3])
        con.executemany("INSERT INTO moz_places (id, url, title, rev_host, visit_count, frecency, last_visit_date, "
                        "guid, url_hash, origin_id) VALUES (?, ?, ?, ?, ?, 100, ?, ?, ?, ?)",
                        [(i, u, t, r, count.get(i, 0), latest.get(i), f"g{i:011d}", i * 7919,
                          origins[(u.split("/")[0] + "//", u.split("/")[2])]) for i, u, t, r in places])
        con.executemany("INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type, session) "
                        "VALUES (?, ?, ?, ?, ?, ?)", visits[:len(visits) - late] + download_visits)
        con.executemany("INSERT INTO moz_keywords (keyword, place_id, post_data) VALUES (?, ?, NULL)", keywords)
        con.executemany("INSERT INTO moz_anno_attributes VALUES (?, ?)",
                        [(1, "downloads/destinationFileURI"), (2, "downloads/metaData")])
        con.executemany("INSERT INTO moz_annos (id, place_id, anno_attribute_id, content, flags, expiration, type, "
                        "dateAdded, lastModified) VALUES (?, ?, ?, ?, 0, 4, 3, ?, ?)",
                        [(a, p, attr, c, d, d) for a, p, attr, c, d in annos])
        con.executemany("INSERT INTO moz_meta VALUES (?, ?)", [("origin_frecency_count", 12)])
        con.execute("INSERT INTO moz_bookmarks (id, type, parent, position, title, guid, dateAdded, lastModified) "
                    "VALUES (1, 2, 0, 0, '', 'root________', ?, ?)", (micro(s.now), micro(s.now)))

    def tail_places(con):
        con.executemany("INSERT INTO moz_historyvisits (id, from_visit, place_id, visit_date, visit_type, session) "
                        "VALUES (?, ?, ?, ?, ?, ?)", visits[len(visits) - late:])

    s.database(f"{release}/places.sqlite", FIREFOX_PLACES, fill_places, wal=True, tail=tail_places)

    def fill_cookies(con):
        con.executemany("INSERT INTO moz_cookies (id, baseDomain, name, value, host, path, expiry, lastAccessed, "
                        "creationTime, isSecure, isHttpOnly, sameSite, rawSameSite, schemeMap) "
                        "VALUES (?, ?, ?, 'v', ?, '/', ?, ?, ?, 1, 0, 0, 0, 2)", cookies[:-3])

    def tail_cookies(con):
        con.executemany("INSERT INTO moz_cookies (id, baseDomain, name, value, host, path, expiry, lastAccessed, "
                        "creationTime, isSecure, isHttpOnly, sameSite, rawSameSite, schemeMap) "
                        "VALUES (?, ?, ?, 'v', ?, '/', ?, ?, ?, 1, 0, 0, 0, 2)", cookies[-3:])

    s.database(f"{release}/cookies.sqlite", FIREFOX_COOKIES, fill_cookies, wal=True, tail=tail_cookies)

    def fill_forms(con):
        con.executemany("INSERT INTO moz_formhistory VALUES (?, ?, ?, ?, ?, ?, ?)",
                        [(41 + i, f, v, 1 + i, micro(s.when(30, 200)), micro(s.when()), f"fh{i:010d}")
                         for i, (f, v) in enumerate(forms)])
        con.execute("INSERT INTO moz_sources VALUES (1, 'form-autocomplete')")
        con.executemany("INSERT INTO moz_history_to_sources VALUES (?, 1)", [(41 + i,) for i in range(len(forms))])

    s.database(f"{release}/formhistory.sqlite", FIREFOX_FORMS, fill_forms, wal=True)

    logins = {
        "nextId": 4,
        "logins": [
            {"id": 1, "hostname": "https://accounts.firefox.com", "httpRealm": None,
             "formSubmitURL": "https://accounts.firefox.com", "usernameField": "email", "passwordField": "password",
             "encryptedUsername": "MDoEEPgAAAAAAAAAAAAAAAAAAAEwFAYIKoZIhvcNAwcECJ5B", "encryptedPassword":
             "MEIEEPgAAAAAAAAAAAAAAAAAAAEwFAYIKoZIhvcNAwcECHn2", "guid": "{0b1c5a2e-4b3c-4d5e-8f90-a1b2c3d4e5f6}",
             "encType": 1, "timeCreated": 1_690_000_000_000, "timeLastUsed": 1_700_000_000_000,
             "timePasswordChanged": 1_690_000_000_000, "timesUsed": 4},
            {"id": 2, "hostname": "https://github.com", "httpRealm": None, "formSubmitURL": "https://github.com",
             "usernameField": "login", "passwordField": "password", "encryptedUsername": "MDoEEPgAAAAAAAAAAAAAAAAAAAEw",
             "encryptedPassword": "MEIEEPgAAAAAAAAAAAAAAAAAAAEw", "guid": "{1c2d3e4f-5a6b-4c7d-9e8f-0a1b2c3d4e5f}",
             "encType": 1, "timeCreated": 1_695_000_000_000, "timeLastUsed": 1_702_000_000_000,
             "timePasswordChanged": 1_695_000_000_000, "timesUsed": 12},
            {"id": 3, "hostname": "https://www.bbc.co.uk", "httpRealm": None,
             "formSubmitURL": "https://account.bbc.com", "usernameField": "user-identifier-input",
             "passwordField": "password-input", "encryptedUsername": "MDoEEPgAAAAAAAAAAAAAAAAAAAEwFA",
             "encryptedPassword": "MEIEEPgAAAAAAAAAAAAAAAAAAAEwFA", "guid": "{2d3e4f5a-6b7c-4d8e-af90-1b2c3d4e5f6a}",
             "encType": 1, "timeCreated": 1_698_000_000_000, "timeLastUsed": 1_698_000_000_000,
             "timePasswordChanged": 1_698_000_000_000, "timesUsed": 1},
        ],
        "potentiallyVulnerablePasswords": [],
        "dismissedBreachAlertsByLoginGUID": {},
        "version": 3,
    }
    s.write(f"{release}/logins.json", json.dumps(logins, separators=(",", ":")), mode=0o600)
    # Firefox keeps the same logins a second time, and restores them from there.
    s.write(f"{release}/logins-backup.json", json.dumps(logins, separators=(",", ":")), mode=0o600)

    storage = f"{release}/storage/default"
    entries = {}
    youtube = f"{storage}/https+++www.youtube.com"
    entries["https+++www.youtube.com"] = s.write(f"{youtube}/ls/data.sqlite", 100) + s.write(f"{youtube}/ls/usage", 28)
    s.write(f"{youtube}/.metadata-v2", 1000)
    github = f"{storage}/https+++github.com"
    entries["https+++github.com"] = s.write(f"{github}/idb/3870112724rsegmnoittet-es.sqlite", 49_152)
    s.write(f"{github}/.metadata-v2", 90)
    ext = f"{storage}/moz-extension+++9f1c1d2e-63a4-4b5c-8d7e-0f1a2b3c4d5e^userContextId=4294967295"
    entries["moz-extension+++9f1c1d2e-63a4-4b5c-8d7e-0f1a2b3c4d5e^userContextId=4294967295"] = \
        s.write(f"{ext}/idb/3647222921wleabcEoxlt-eengsairo.sqlite", 32_768)
    s.write(f"{storage}/.DS_Store", 6148)
    made.update({"visits": len(visits), "wal_visits": late, "places": len(places), "annos": len(annos),
                 "download_visits": len(download_visits), "download_places": [v[2] for v in download_visits],
                 "download_only_place": download_only,
                 "keywords": len(keywords), "cookies": len(cookies), "forms": len(forms),
                 "logins": len(logins["logins"]), "local_storage": entries})
    s.manifest["firefox"] = made


# ---------------------------------------------------------------------------------------------
# Safari

SAFARI_HISTORY = """
CREATE TABLE history_items (id INTEGER PRIMARY KEY AUTOINCREMENT,url TEXT NOT NULL UNIQUE,domain_expansion TEXT NULL,visit_count INTEGER NOT NULL,daily_visit_counts BLOB NOT NULL,weekly_visit_counts BLOB NULL,autocomplete_triggers BLOB NULL,should_recompute_derived_visit_counts INTEGER NOT NULL,visit_count_score INTEGER NOT NULL,status_code INTEGER NOT NULL DEFAULT 0);
CREATE TABLE history_visits (id INTEGER PRIMARY KEY AUTOINCREMENT,history_item INTEGER NOT NULL REFERENCES history_items(id) ON DELETE CASCADE,visit_time REAL NOT NULL,title TEXT NULL,load_successful BOOLEAN NOT NULL DEFAULT 1,http_non_get BOOLEAN NOT NULL DEFAULT 0,synthesized BOOLEAN NOT NULL DEFAULT 0,redirect_source INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,redirect_destination INTEGER NULL UNIQUE REFERENCES history_visits(id) ON DELETE CASCADE,origin INTEGER NOT NULL DEFAULT 0,generation INTEGER NOT NULL DEFAULT 0,attributes INTEGER NOT NULL DEFAULT 0,score INTEGER NOT NULL DEFAULT 0);
CREATE TABLE history_tombstones (id INTEGER PRIMARY KEY AUTOINCREMENT,start_time REAL NOT NULL,end_time REAL NOT NULL,url TEXT,generation INTEGER NOT NULL DEFAULT 0);
CREATE TABLE metadata (key TEXT NOT NULL UNIQUE, value);
CREATE TABLE history_client_versions (client_version INTEGER PRIMARY KEY,last_seen REAL NOT NULL);
CREATE INDEX history_items__domain_expansion ON history_items (domain_expansion);
CREATE INDEX history_visits__last_visit ON history_visits (history_item, visit_time DESC, synthesized ASC);
CREATE INDEX history_visits__origin ON history_visits (origin, generation);
"""

SAFARI_TRACKER = """
CREATE TABLE Origins (origin TEXT UNIQUE ON CONFLICT REPLACE, path TEXT);
"""


def mac_time(unix):
    return unix - MAC_EPOCH


def binary_cookies(cookies):
    """The "Cookies.binarycookies" file: one page per domain group, a checksum, the footer and a
    metadata property list."""
    def record(c):
        texts = b""
        offsets = []
        for part in (c["domain"], c["name"], c["path"], c["value"]):
            offsets.append(56 + len(texts))
            texts += part.encode() + b"\0"
        flags = (1 if c.get("secure") else 0) | (4 if c.get("httponly") else 0)
        head = struct.pack("<IIII", 56 + len(texts), 0, flags, 0) + struct.pack("<IIII", *offsets)
        head += struct.pack("<II", 0, 0) + struct.pack("<dd", c["expires"] - MAC_EPOCH, c["created"] - MAC_EPOCH)
        return head + texts

    pages = []
    for group in cookies:
        records = [record(c) for c in group]
        body = b"\x00\x00\x01\x00" + struct.pack("<I", len(records))
        offset = 8 + 4 * len(records) + 4
        for r in records:
            body += struct.pack("<I", offset)
            offset += len(r)
        body += b"\x00\x00\x00\x00" + b"".join(records)
        pages.append(body)
    out = b"cook" + struct.pack(">I", len(pages)) + b"".join(struct.pack(">I", len(p)) for p in pages)
    out += b"".join(pages)
    checksum = sum(sum(p[i] for i in range(0, len(p), 4)) for p in pages) & 0xFFFFFFFF
    out += struct.pack(">I", checksum) + bytes([0x07, 0x17, 0x20, 0x05, 0x00, 0x00, 0x00, 0x4B])
    out += plistlib.dumps({"NSHTTPCookieAcceptPolicy": 2}, fmt=plistlib.FMT_BINARY)
    return out


def safari(s):
    lib = f"{s.user}/Library/Safari"
    made = {}
    items = [(i, url) for i, (url, _) in enumerate(SITES[:12], start=1)]
    visits = []
    for k in range(30):
        item = items[k % len(items)][0]
        visits.append((7001 + k, item, mac_time(s.when()) + 0.25, SITES[item - 1][1]))

    def fill_history(con):
        con.executemany("INSERT INTO history_items (id, url, domain_expansion, visit_count, daily_visit_counts, "
                        "should_recompute_derived_visit_counts, visit_count_score) VALUES (?, ?, ?, 3, X'0300', 0, 300)",
                        [(i, u, u.split("/")[2].replace("www.", "").split(".")[0]) for i, u in items])
        con.executemany("INSERT INTO history_visits (id, history_item, visit_time, title) VALUES (?, ?, ?, ?)",
                        visits)
        # The first visit was redirected to the second, as an http address is to its https one.
        con.execute("UPDATE history_visits SET redirect_destination = ? WHERE id = ?", (visits[1][0], visits[0][0]))
        con.execute("UPDATE history_visits SET redirect_source = ? WHERE id = ?", (visits[0][0], visits[1][0]))
        con.executemany("INSERT INTO metadata VALUES (?, ?)", [("version", 20), ("expiration_age", 31536000)])
        con.execute("INSERT INTO history_client_versions VALUES (20, ?)", (mac_time(s.now),))

    s.database(f"{lib}/History.db", SAFARI_HISTORY, fill_history, wal=True)

    downloads = [("~/Downloads/Keynote Template.key", True, 77_000), ("~/Downloads/a.zip", True, 1_000),
                 ("~/Downloads/missing.dmg", False, 500_000), (f"{s.user}/Downloads/Safari Export.pdf", True, 12_345)]
    history = []
    made["download_files"] = []
    for name, present, size in downloads:
        real = name.replace("~/", s.user + "/")
        if present:
            s.write(real, size)
            made["download_files"].append({"path": real, "size": size})
        finished = s.when(1, 50)
        history.append({
            "DownloadEntryIdentifier": str(uuid.UUID(int=s.rng.getrandbits(128))).upper(),
            "DownloadEntryURL": "https://example.com/" + os.path.basename(real).replace(" ", "%20"),
            "DownloadEntryPath": name,
            "DownloadEntryProgressBytesSoFar": size,
            "DownloadEntryProgressTotalToLoad": size,
            "DownloadEntryDateAddedKey": _plist_date(finished - 20),
            "DownloadEntryDateFinishedKey": _plist_date(finished),
            "DownloadEntryRemoveWhenDoneKey": False,
            "DownloadEntrySandboxIdentifier": str(uuid.UUID(int=s.rng.getrandbits(128))).upper(),
            "DownloadEntryBookmarkBlob": b"book\x00\x00\x00\x00mark",
        })
    data = plistlib.dumps({"DownloadHistory": history}, fmt=plistlib.FMT_BINARY)
    s.write(f"{lib}/Downloads.plist", data)
    made["downloads"] = [d[0] for d in downloads]
    made["download_ids"] = [h["DownloadEntryIdentifier"] for h in history]

    local = f"{lib}/LocalStorage"
    origins = [("https_www.apple.com_0", True, 8_192), ("https_www.icloud.com_0", True, 4_096),
               ("https_gone.example.com_0", False, 0)]
    made["local_storage"] = {}
    for origin, present, size in origins:
        path = f"{local}/{origin}.localstorage"
        if present:
            made["local_storage"][path] = s.write(path, size)
            s.write(path + "-shm", 32_768)
            s.write(path + "-wal", 0)

    def fill_tracker(con):
        con.executemany("INSERT INTO Origins VALUES (?, ?)",
                        [(o, f"{local}/{o}.localstorage") for o, _, _ in origins])

    s.database(f"{local}/StorageTracker.db", SAFARI_TRACKER, fill_tracker)

    groups = []
    flat = []
    for g, host in enumerate([".apple.com", ".icloud.com", ".google.com"]):
        group = []
        for n in range(4):
            expires = float(int(s.now + s.rng.uniform(20, 400) * 86400))
            group.append({"domain": host, "name": ["dssid2", "s_vi", "geo", "NID"][n] + f"_{g}", "path": "/",
                          "value": f"{s.rng.getrandbits(64):x}", "expires": expires, "created": s.when(),
                          "secure": n % 2 == 0, "httponly": n == 1})
        groups.append(group)
        flat.extend(group)
    s.write(f"{s.home}/Library/Cookies/Cookies.binarycookies", binary_cookies(groups))
    made.update({"visits": len(visits), "visit_ids": [v[0] for v in visits[:3]], "items": len(items),
                 "cookies": [{"domain": c["domain"], "name": c["name"], "expires": c["expires"]} for c in flat]})
    s.manifest["safari"] = made


def _plist_date(unix):
    import datetime
    return datetime.datetime.fromtimestamp(int(unix), datetime.timezone.utc).replace(tzinfo=None)


def link_out(s, mac_path):
    """Moves the store out of the browser's folder and leaves a link to it in its place."""
    path = s.host(mac_path)
    target = s.host(f"{s.user}/Documents/Linked/{os.path.basename(mac_path.rstrip('/'))}")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.move(path, target)
    os.symlink(target, path)
    s.manifest.setdefault("linked", {})[mac_path] = target


def make(root, user_folder=None, home=None, seed=1, visits=0, linked=()):
    """Lays the three browsers' stores out below root and returns what was made."""
    account = pwd.getpwuid(os.getuid())
    if user_folder is None:
        user_folder = "/Users/" + (account.pw_name or os.environ.get("USER", "user"))
    if home is None:
        home = account.pw_dir or os.environ.get("HOME", "/")
    s = Store(root, user_folder, home, seed, visits)
    chrome(s)
    firefox(s)
    safari(s)
    files = {}
    for mac_path in s.written:
        host = s.host(mac_path)
        if os.path.isfile(host):
            files[mac_path] = os.path.getsize(host)
    s.manifest["files"] = sorted(files.items())
    for mac_path in linked:
        link_out(s, mac_path)
    return s.manifest


def main():
    parser = argparse.ArgumentParser(description="Writes Chrome, Firefox and Safari stores for Tidvel.")
    parser.add_argument("root")
    parser.add_argument("--user-folder")
    parser.add_argument("--home")
    parser.add_argument("--visits", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--manifest")
    parser.add_argument("--link-out", action="append", default=[])
    args = parser.parse_args()
    if os.path.abspath(args.root) == "/":
        raise SystemExit("browser_stores: the root must not be the real root")
    manifest = make(args.root, args.user_folder, args.home, args.seed, args.visits, args.link_out)
    if args.manifest:
        with open(args.manifest, "w") as out:
            json.dump(manifest, out, indent=1, sort_keys=True)


if __name__ == "__main__":
    main()
