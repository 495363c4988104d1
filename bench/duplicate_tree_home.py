#!/usr/bin/env python3
"""Lays out a tree shaped like a home folder for the duplicates benchmark: many small files in
nested folders, most of them no copy of anything. From a fixed seed, at the default scale:

- 15,000 groups of 2 to 8 copies (mostly 2 or 3) of small files;
- eight populations of 2,000 files that share one size each, half of them near-copies of one
  file that differ from it in one byte (at the start, the end, offset 4096 or the middle) and a
  few copies among them, the other half files of that size of their own;
- 36,000 files that have no copy, many sharing a size with another;
- hard links to some copies and some lone files, files and folders of mode 000, hidden files and
  folders holding copies, empty files, links to files, links that loop back to a folder above
  them and links to nothing, FIFOs, and names with blanks, escapes, quotes, line breaks, tabs,
  non-ASCII letters and long names.

Nothing is named after an entry of the duplicate scan's skip list, so every side that leaves
hidden files out and counts hard links as copies must find the same groups.

    duplicate_tree_home.py FOLDER SCALE SEED      (SCALE 1.0: about 110,000 entries, 1.5 GB)
"""
import os
import random
import sys

folder, scale, seed = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
pattern = random.Random(seed + 1).randbytes(1 << 22)


def n(count):
    return max(1, int(count * scale))


# Folders: a handful at the top, then nested a few levels deep.
tops = ["Projects", "Photos", "Music", "Mail", "Downloads", "Archive", "Notes", "Work 2024", "Misc",
        "Backups", "Code", "Scans", "Books", "Taxes", "Video", "Old Stuff"]
folders = [os.path.join(folder, t) for t in tops]
while len(folders) < n(4000):
    parent = rng.choice(folders)
    if parent.count(os.sep) - folder.count(os.sep) >= 7:
        continue
    folders.append(os.path.join(parent, f"dir{len(folders):05d}"))
for d in folders:
    os.makedirs(d, exist_ok=True)

hostile = ["with blank", "50% off", "50%25 off", "hash#tag", "what?", "quote'single", 'quote"double',
           "back\\slash", "line\nbreak", "tab\there", "  leading", "trailing  ", "-dash", "Ünïcödé",
           "e\u0301combining", "日本語", "emoji \U0001F600", "semi;colon", "amp&er", "star*",
           "x" * 200]
made = 0


def name(ext):
    global made
    made += 1
    if rng.random() < 0.03:
        return f"{rng.choice(hostile)} {made}{ext}"
    return f"f{made:06d}{ext}"


def place(ext=".dat"):
    return os.path.join(rng.choice(folders), name(ext))


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def contents(size):
    # A head of its own, then a slice of the shared pattern: real bytes, cheap to make.
    head = rng.randbytes(min(size, 16))
    start = rng.randrange(len(pattern) - 1)
    body = pattern[start:start + size - len(head)]
    while len(head) + len(body) < size:
        body += pattern[:size - len(head) - len(body)]
    return head + body


def small_size():
    # Mostly a few kilobytes, now and then far more: what a home folder's documents look like.
    return max(1, min(int(rng.lognormvariate(8.3, 1.4)), 4 << 20))


exts = [".txt", ".pdf", ".jpg", ".png", ".mp3", ".doc", ".dat", ".csv", ".json", ".html"]
copies_made = []  # paths of some copies, to link to and hide beside

# Groups of copies.
for _ in range(n(15000)):
    count = rng.choices([2, 3, 4, 5, 6, 7, 8], [55, 20, 10, 6, 4, 3, 2])[0]
    data = contents(small_size())
    ext = rng.choice(exts)
    paths = [write(place(ext), data) for _ in range(count)]
    copies_made.append((paths[0], data))

# Populations of one size each.
for size in [1000, 4096, 4097, 6000, 8192, 20000, 65536, 150000]:
    total = n(2000)
    base = contents(size)
    write(place(), base)
    spots = [0, size - 1, 4096 if size > 4097 else size // 3, size // 2]
    near = total // 2
    value = {}
    i = 1
    while i < near:
        spot = spots[i % 4]
        value[spot] = value.get(spot, 0) + 1
        # Each near-copy of a spot gets a value of its own, so none equals another...
        b = bytearray(base)
        b[spot] = (base[spot] + value[spot] % 255 + 1) % 256
        write(place(), b)
        i += 1
        # ...but some are there twice, so a group hides among look-alikes.
        if value[spot] % 40 == 0 and i < near:
            write(place(), b)
            i += 1
    for _ in range(total - near):
        write(place(), contents(size))

# Files without a copy.
for _ in range(n(36000)):
    write(place(rng.choice(exts)), contents(small_size()))

# Hard links: to a copy (the group grows by a path) and to a lone file (two paths, one file).
for path, _ in rng.sample(copies_made, n(300)):
    os.link(path, place(".lnk"))
for _ in range(n(300)):
    lone = write(place(), contents(small_size()))
    os.link(lone, place())

# Files nobody but their owner's super-user may read, copies among them.
for path, data in rng.sample(copies_made, n(200)):
    os.chmod(write(place(), data), 0)
for _ in range(n(100)):
    os.chmod(write(place(), contents(small_size())), 0)

# Hidden copies and a hidden folder full of them; links to files; empty files.
hidden_dirs = [os.path.join(rng.choice(folders), f".cache{i}") for i in range(n(20))]
for d in hidden_dirs:
    os.makedirs(d, exist_ok=True)
for path, data in rng.sample(copies_made, n(1000)):
    write(os.path.join(os.path.dirname(path), "." + os.path.basename(path)), data)
    write(os.path.join(rng.choice(hidden_dirs), name(".dat")), data)
for path, _ in rng.sample(copies_made, n(200)):
    os.symlink(path, place(".link"))
for _ in range(n(200)):
    write(place(".empty"), b"")

# What a home folder also holds and a walk must pass by: more files of mode 000 (copies and lone
# ones) and folders of mode 000 holding copies, more hidden copies, FIFOs, links that loop back to
# a folder above them and links to nothing.
for path, data in rng.sample(copies_made, n(1200)):
    os.chmod(write(place(), data), 0)
for _ in range(n(600)):
    os.chmod(write(place(), contents(small_size())), 0)
locked = []
for i in range(n(30)):
    d = os.path.join(rng.choice(folders), f"locked{i}")
    os.makedirs(d)
    for path, data in rng.sample(copies_made, 5):
        write(os.path.join(d, name(".dat")), data)
    locked.append(d)
for path, data in rng.sample(copies_made, n(1500)):
    write(os.path.join(rng.choice(hidden_dirs), name(".dat")), data)
for _ in range(n(300)):
    os.mkfifo(place(".fifo"))
for _ in range(n(150)):
    d = rng.choice(folders)
    os.symlink(os.path.dirname(d) if rng.random() < 0.5 else folder, os.path.join(d, name(".loop")))
for _ in range(n(150)):
    os.symlink(os.path.join(folder, "gone", name("")), place(".dangling"))
for d in locked:
    os.chmod(d, 0)
