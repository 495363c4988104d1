#!/usr/bin/env python3
"""Lays out a tree of a few large files for the duplicates benchmark: GROUPS sizes between 50 and
200 MB, each held by two copies of one file and two near-copies of it that differ from it in one
byte (the first, the middle or the last), so the copies can only be told from the near-copies by
reading them to where they differ, which for most is far in or the end. From a fixed seed.

    duplicate_tree_large.py FOLDER GROUPS SEED      (GROUPS 10: 40 files, about 5 GB)
"""
import os
import random
import sys

folder, groups, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
pattern = random.Random(seed + 1).randbytes(1 << 24)
made = 0


def write(data, flip=None):
    global made
    d = os.path.join(folder, f"g{made % 5}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"large{made:03d}.bin"), "wb") as out:
        if flip is None:
            out.write(data)
        else:
            out.write(data[:flip])
            out.write(bytes([data[flip] ^ 0xFF]))
            out.write(data[flip + 1:])
    made += 1


for g in range(groups):
    size = rng.randrange(50_000_000, 200_000_000)
    start = rng.randrange(len(pattern))
    ring = pattern[start:] + pattern[:start]
    data = memoryview((rng.randbytes(16) + ring * (size // len(ring) + 1))[:size])
    write(data)
    write(data)
    spots = [0, size // 2, size - 1]
    for k in range(2):
        write(data, spots[(g + k) % 3])
