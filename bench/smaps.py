#!/usr/bin/python3
"""Where a process's resident memory goes, mapping by mapping, and where two runs differ.

    smaps.py A.smaps B.smaps [--top N]

Reads two copies of /proc/PID/smaps (bench/BenchQt.h writes one at first paint when
BENCH_SMAPS names a file) and prints a Markdown table of the mappings whose resident size
differs most: Rss (what VmRSS counts), of it the private part, and Pss (shared pages split
among the processes that map them), in KiB. Anonymous mappings are summed as [anon].
"""

import argparse
import collections
import re

HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ ")


def load(path):
    """{mapping name: Counter(Rss, Pss, Private)} in KiB."""
    usage = collections.defaultdict(collections.Counter)
    name = None
    with open(path) as f:
        for line in f:
            if HEADER.match(line):
                fields = line.split(None, 5)
                name = fields[5].strip() if len(fields) > 5 else "[anon]"
                continue
            key, _, value = line.partition(":")
            if key == "Rss":
                usage[name]["Rss"] += int(value.split()[0])
            elif key == "Pss":
                usage[name]["Pss"] += int(value.split()[0])
            elif key in ("Private_Clean", "Private_Dirty"):
                usage[name]["Private"] += int(value.split()[0])
    return usage


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--names", nargs=2, default=("A", "B"))
    parser.add_argument("--top", type=int, default=8)
    args = parser.parse_args()
    a, b = load(args.a), load(args.b)
    na, nb = args.names
    total = lambda u, k: sum(c[k] for c in u.values())  # noqa: E731
    print(f"| mapping | {na} Rss | of it private | {na} Pss | {nb} Rss | difference in Rss |")
    print("|---|---|---|---|---|---|")
    names = sorted(set(a) | set(b), key=lambda n: -(a[n]["Rss"] - b[n]["Rss"]))
    for name in names[:args.top]:
        short = name.rsplit("/", 1)[-1]
        print(f"| `{short}` | {a[name]['Rss']} | {a[name]['Private']} | {a[name]['Pss']} "
              f"| {b[name]['Rss']} | {a[name]['Rss'] - b[name]['Rss']:+d} |")
    rest = names[args.top:]
    print(f"| everything else | {sum(a[n]['Rss'] for n in rest)} | "
          f"{sum(a[n]['Private'] for n in rest)} | {sum(a[n]['Pss'] for n in rest)} "
          f"| {sum(b[n]['Rss'] for n in rest)} "
          f"| {sum(a[n]['Rss'] - b[n]['Rss'] for n in rest):+d} |")
    print(f"| **total** | {total(a, 'Rss')} | {total(a, 'Private')} | {total(a, 'Pss')} "
          f"| {total(b, 'Rss')} | {total(a, 'Rss') - total(b, 'Rss'):+d} |")


if __name__ == "__main__":
    main()
