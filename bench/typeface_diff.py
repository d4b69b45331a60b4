#!/usr/bin/env python3
"""Where two typeface conversions of one text differ, character by character.

    bench/typeface_diff.py SOURCE OURS THEIRS [--face T|S] [--top N] [--contexts A/B/C ...]

SOURCE is the text before conversion, OURS and THEIRS two conversions of it
(UTF-8; a leading byte-order mark is ignored), for instance

    wenkit /q /i:UTF8 /o:UTF8 /f:T simp.utf8 ours.txt
    opencc -c s2tw.json -i simp.utf8 -o theirs.txt   # or t2s.json with /f:S, --face S
    bench/typeface_diff.py simp.utf8 ours.txt theirs.txt --contexts 里/里/裡

Lines are compared where all three have the same length (a conversion that
changes a line's length is counted apart). It prints the count of differing
characters, how many of them have a source character that GBK lacks or a
character of THEIRS that the face's code page lacks (Big5 for T, GBK for S:
what the code tables cannot give), the
most common differences as source, ours, theirs, count, and for each
--contexts triple a few of its places with three characters either side.
"""

import argparse
import random
from collections import Counter


def read_lines(path):
    with open(path, encoding="utf-8-sig") as f:
        return f.read().split("\n")


def held_by(ch, codec):
    try:
        ch.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("ours")
    parser.add_argument("theirs")
    parser.add_argument("--face", choices=["T", "S"], default="T")
    parser.add_argument("--top", type=int, default=20)
    parser.add_argument("--contexts", nargs="*", default=[])
    args = parser.parse_args()

    wanted = {tuple(triple.split("/")) for triple in args.contexts}
    differences, places = Counter(), {}
    characters = unaligned = 0
    for s, a, b in zip(*(read_lines(p) for p in (args.source, args.ours, args.theirs))):
        characters += len(s)
        if a == b:
            continue
        if not len(a) == len(b) == len(s):
            unaligned += 1
            continue
        for i, triple in enumerate(zip(s, a, b)):
            if triple[1] == triple[2]:
                continue
            differences[triple] += 1
            if triple in wanted:
                places.setdefault(triple, []).append(s[max(0, i - 3):i + 4])

    total = sum(differences.values())
    beyond_gbk = sum(n for (x, _, _), n in differences.items() if not held_by(x, "cp936"))
    target = "cp950" if args.face == "T" else "cp936"
    beyond_target = sum(n for (x, _, z), n in differences.items()
                        if held_by(x, "cp936") and not held_by(z, target))
    print("characters %d, differing %d (%.3f%%), lines of another length %d" % (
        characters, total, 100.0 * total / max(characters, 1), unaligned))
    print("  source character not in GBK: %d; their character not in %s: %d; the rest: %d" % (
        beyond_gbk, "Big5" if args.face == "T" else "GBK", beyond_target,
        total - beyond_gbk - beyond_target))
    print("source ours theirs count")
    for (x, y, z), n in differences.most_common(args.top):
        print("%s %s %s %d" % (x, y, z, n))
    random.seed(1)
    for triple in sorted(places):
        found = places[triple]
        print("/".join(triple), len(found), " ".join(random.sample(found, min(8, len(found)))))


if __name__ == "__main__":
    main()
