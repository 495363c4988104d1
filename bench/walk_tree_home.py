#!/usr/bin/env python3
"""Lays out a tree of about 100,000 entries shaped like a home folder for the walk benchmark, from
a fixed seed: small files in folders nested up to eight deep, and among them what a real home
holds and a generated tree does not:

- hidden files and hidden folders full of files;
- files and folders of mode 000, folders of mode 0311 (entered, not listed) and folders of mode
  0444 (listed, their entries not looked at), each holding a few files;
- links to files and folders, links that lead outside the tree, dangling links and link loops;
- FIFOs, hard links, empty files and names with blanks, escapes, quotes, line breaks, tabs,
  non-ASCII letters and long names.

No name ends in a package extension, so a walk that leaves packages closed sees what find sees.

    walk_tree_home.py FOLDER [ENTRIES]
"""
import os
import random
import sys

folder = sys.argv[1]
entries = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
rng = random.Random(43)
os.makedirs(folder)

tops = ["Desktop", "Documents", "Downloads", "Pictures", "Music", "Movies", "Projects", "Library",
        "Mail", "Archive", "Work 2024", "Old Stuff"]
folders = [os.path.join(folder, t) for t in tops]
while len(folders) < entries // 25:
    parent = rng.choice(folders)
    if parent.count(os.sep) - folder.count(os.sep) >= 8:
        continue
    folders.append(os.path.join(parent, f"dir{len(folders):05d}"))
for d in folders:
    os.makedirs(d, exist_ok=True)

hostile = ["with blank", "50% off", "50%25 off", "hash#tag", "what?", "quote'single", 'quote"double',
           "back\\slash", "line\nbreak", "tab\there", "  leading", "trailing  ", "-dash", "Ünïcödé",
           "e\u0301combining", "日本語", "emoji \U0001F600", "semi;colon", "amp&er", "star*",
           "raw\udcff\udcfe", "x" * 200]
exts = [".txt", ".pdf", ".jpg", ".png", ".mp3", ".doc", ".dat", ".csv", ".json", ".html", ""]
made = 0


def name(ext=None):
    global made
    made += 1
    ext = rng.choice(exts) if ext is None else ext
    if rng.random() < 0.03:
        return f"{rng.choice(hostile)} {made}{ext}"
    return f"f{made:06d}{ext}"


def place(ext=None, among=None):
    return os.path.join(rng.choice(among or folders), name(ext))


def write(path, size=None):
    size = max(0, int(rng.lognormvariate(7.0, 1.2))) if size is None else size
    with open(path, "wb") as out:
        out.write(b"h" * min(size, 1 << 16))
    return path


files = []
for _ in range(entries * 80 // 100):
    files.append(write(place()))

# Hidden files beside the others, and hidden folders holding many more.
for _ in range(entries * 3 // 100):
    write(os.path.join(rng.choice(folders), "." + name()))
for i in range(entries // 2000):
    d = os.path.join(rng.choice(folders), f".cache{i}")
    os.makedirs(os.path.join(d, "sub"))
    for _ in range(50):
        write(os.path.join(d, rng.choice(["", "sub"]), name()))

# Hard links, empty files, FIFOs.
for path in rng.sample(files, entries // 200):
    os.link(path, place(".lnk"))
for _ in range(entries // 200):
    write(place(".empty"), 0)
for _ in range(entries // 500):
    os.mkfifo(place(".fifo"))

# Links: to files and folders inside, to places outside, to nothing, and in loops.
for path in rng.sample(files, entries // 200):
    os.symlink(path, place(".link"))
for d in rng.sample(folders, entries // 500):
    os.symlink(d, place(""))
for target in ["/usr", "/etc/hostname", "/proc/self", "/nonexistent/place", "../../../../../../.."]:
    for _ in range(entries // 2000):
        os.symlink(target, place(""))
for i in range(entries // 400):
    a, b = place(".loop"), place(".loop")
    os.symlink(b, a)
    os.symlink(a, b)
    os.symlink(".", place(""))

# Closed places, each holding a few files: the walk must pass them by without a word.
for mode, count in [(0o000, entries // 2000), (0o311, entries // 2000), (0o444, entries // 2000)]:
    for _ in range(count):
        d = place("")
        os.mkdir(d)
        for _ in range(4):
            write(os.path.join(d, name()))
        os.chmod(d, mode)
for _ in range(entries // 300):
    os.chmod(write(place()), 0)
