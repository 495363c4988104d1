#!/usr/bin/env python3
"""Lays out a tree of files for the duplicates benchmark: COUNT files of SIZE bytes in all (on
average), a share of them copies of others (two to four of each), in nested folders, with no
hidden names, links, packages or names the duplicate scan skips. Some files share a size and
their first 64 KiB with another and differ only further on, so no side can stop at the start.

    duplicate_tree.py FOLDER COUNT TOTAL_BYTES DUPLICATE_SHARE SEED
"""
import os
import random
import sys

folder, count, total, share, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
rng = random.Random(seed)
pattern = random.Random(seed + 1).randbytes(1 << 20)
mean = max(64, total // count)


def contents(size, tag):
    # A unique head, then a slice of the shared pattern: real bytes, cheap to make.
    head = tag.to_bytes(16, "little")
    start = rng.randrange(len(pattern))
    body = (pattern[start:] + pattern[:start]) * (size // len(pattern) + 1)
    return (head + body)[:size]


def place(n):
    return os.path.join(folder, f"d{n % 37:02d}", f"e{n % 11:02d}")


made = 0
tag = 0
copies_left = int(count * share)
while made < count:
    size = max(1, int(rng.expovariate(1 / mean)))
    size = min(size, mean * 8)
    tag += 1
    data = contents(size, tag)
    copies = 1
    if copies_left > 0 and rng.random() < share * 1.6:
        copies = min(rng.randint(2, 4), copies_left + 1, count - made)
        copies_left -= copies - 1
    for c in range(copies):
        d = place(made)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{made:06d}.bin"), "wb") as out:
            out.write(data)
        made += 1
    # A trap now and then: same size, same first 64 KiB, another tail.
    if size > 70_000 and made < count and rng.random() < 0.05:
        trap = bytearray(data)
        trap[-1] ^= 0xFF
        d = place(made)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{made:06d}.bin"), "wb") as out:
            out.write(trap)
        made += 1
