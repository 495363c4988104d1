#!/usr/bin/env python3
"""Runs our duplicate scan, `jdupes` and `rmlint -T df` over one tree in alternated rounds (each
round starts with the next side), checks that every run found the same groups, and prints each
side's median wall time, median CPU time (user + system) and largest peak resident memory, the
load beside them, and our figures over jdupes's.

    duplicate_rounds.py BUILD TREE ROUNDS WORK NAME
"""
import json
import os
import re
import statistics
import subprocess
import sys
import urllib.parse

build, tree, work = (os.path.abspath(a) for a in (sys.argv[1], sys.argv[2], sys.argv[4]))
rounds, name = int(sys.argv[3]), sys.argv[5]
out_dir = os.path.join(work, "out")
os.makedirs(out_dir, exist_ok=True)


def escaped(path):
    # One path a field: escape what would break the lines and fields.
    return path.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def canonical(groups):
    return sorted("\t".join(sorted(escaped(p) for p in g)) for g in groups if len(g) > 1)


def decode(raw):
    return raw.decode("utf-8", "surrogateescape")


def jdupes_groups(raw):
    # -0: each path ends with a NUL, each group with one more.
    return [[decode(p) for p in g.split(b"\0") if p] for g in raw.split(b"\0\0") if g]


def rmlint_groups(raw):
    # A group of links to one file alone is not digested, so it has no checksum: its inode
    # names it.
    by_sum = {}
    for r in json.loads(decode(raw)):
        if r.get("type") == "duplicate_file":
            by_sum.setdefault(r.get("checksum", (r["disk_id"], r["inode"])), []).append(r["path"])
    return list(by_sum.values())


def url_path(text):
    # The path a file URL text names, its escapes decoded to the bytes on disk.
    assert text.startswith("file://"), text
    return decode(urllib.parse.unquote_to_bytes(text[len("file://"):]))


def ours_groups(_):
    with open(os.path.join(out_dir, "ours.txt"), "rb") as f:
        return [[url_path(t) for t in decode(line).split("\t")] for line in f.read().split(b"\n") if line]


sides = [
    ("ours", [os.path.join(build, "bench", "DuplicateBench"), os.path.join(build, "Tidvel.app"), tree, "1",
              os.path.join(out_dir, "ours.txt")], ours_groups),
    ("jdupes", ["jdupes", "-r", "-q", "-H", "-A", "-0", tree], jdupes_groups),
    ("rmlint", ["rmlint", "-T", "df", "--without-fiemap", "-o", "json:stdout", tree], rmlint_groups),
]

def run(command):
    # Through GNU time, whose own small process is what the side's peak memory starts from: a
    # child forked from this script would count the script's memory as its own.
    times = os.path.join(out_dir, "times")
    with open(os.path.join(out_dir, "stdout"), "wb") as out:
        status = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", times] + command, stdout=out,
                                stderr=subprocess.DEVNULL, cwd=out_dir).returncode
    if status != 0:
        sys.exit(f"{name}: {command[0]} failed ({status})")
    with open(times) as f:
        wall, user, system, rss = f.read().split()[-4:]
    with open(os.path.join(out_dir, "stdout"), "rb") as f:
        raw = f.read()
    return float(wall), float(user) + float(system), int(rss), raw


figures = {side: {"wall": [], "cpu": [], "rss": [], "scan": []} for side, _, _ in sides}
loads = []
want = None
for r in range(rounds):
    for i in range(len(sides)):
        side, command, parse = sides[(r + i) % len(sides)]
        loads.append(os.getloadavg()[0])
        wall, cpu, rss, raw = run(command)
        groups = canonical(parse(raw))
        if want is None:
            want, first = groups, side
        elif groups != want:
            extra = sorted(set(groups) - set(want))[:3]
            missing = sorted(set(want) - set(groups))[:3]
            sys.exit(f"{name}: {side}'s {len(groups)} groups differ from {first}'s {len(want)}: "
                     f"only {side}: {extra}; only {first}: {missing}")
        f = figures[side]
        f["wall"].append(wall)
        f["cpu"].append(cpu)
        f["rss"].append(rss)
        if side == "ours":
            lines = decode(raw).splitlines()
            f["scan"] += [float(line.split()[1]) for line in lines if line.startswith("seconds")]
            lanes = [line.split()[1] for line in lines if line.startswith("digest_lanes")] or ["?"]

files = sum(len(g.split("\t")) for g in want)
m = {side: (statistics.median(f["wall"]), statistics.median(f["cpu"]), max(f["rss"]) / 1024)
     for side, f in figures.items()}
for side, (wall, cpu, rss) in m.items():
    print(f"{side:7s} wall {wall:7.3f} s  cpu {cpu:7.3f} s  peak {rss:7.1f} MB  "
          f"(walls {', '.join(f'{w:.2f}' for w in figures[side]['wall'])})")
print(f"ours: the scan itself {statistics.median(figures['ours']['scan']):.3f} s of the process's wall time, "
      f"digest lanes {lanes[0]}")
o, j, rl = m["ours"], m["jdupes"], m["rmlint"]
print(f"{name}: wall {o[0] / j[0]:.2f}, cpu {o[1] / j[1]:.2f}, memory {o[2] / j[2]:.2f} of jdupes's "
      f"(ours {o[0]:.2f} s {o[1]:.2f} s cpu {o[2]:.0f} MB; jdupes {j[0]:.2f} s {j[1]:.2f} s {j[2]:.0f} MB; "
      f"rmlint {rl[0]:.2f} s {rl[1]:.2f} s {rl[2]:.0f} MB; all {len(want)} groups of {files} files the same; "
      f"{rounds} rounds, load {min(loads):.1f}-{max(loads):.1f}; digest lanes {lanes[0]})")
