#!/usr/bin/env python3
"""The peers of index_bench clusters, relationships and window, in plain Python over the same
words as sqlite_peer.py (upper-cased, a word with a digit as "#"):

    computation_peers.py ngrams TEXT...          every 2- to 5-word n-gram counted
    computation_peers.py collocates TEXT...      every pair within 5 words each side, with the
                                                 four-cell G2 of each pair
    computation_peers.py window SIZE RUNS TEXT...  windows of SIZE words in RUNS staggered runs,
                                                 the Dice overlap of each window with the last
"""
import math
import re
import sys
from collections import Counter

WORD = re.compile(r"[A-Za-z0-9]+(?:'[A-Za-z]+)*")


def words(texts):
    out = []
    for name in texts:
        with open(name, encoding="utf-8", errors="replace") as f:
            for m in WORD.finditer(f.read()):
                w = m.group(0).upper()
                out.append("#" if any(c.isdigit() for c in w) else w)
    return out


def ngrams(tokens):
    counts = Counter()
    for n in range(2, 6):
        counts.update(zip(*(tokens[i:] for i in range(n))))
    print(f"ngrams={len(counts)}")


def collocates(tokens, span=5):
    freq = Counter(tokens)
    joint = Counter()
    n = len(tokens)
    for i, w in enumerate(tokens):
        for j in range(max(0, i - span), min(n, i + span + 1)):
            if j != i:
                joint[(w, tokens[j])] += 1
    total = n * 2 * span

    def xlogx(o, e):
        return o * math.log(o / e) if o > 0 and e > 0 else 0.0

    scores = 0
    for (a, b), o11 in joint.items():
        r1 = freq[a] * 2 * span
        c1 = freq[b] * 2 * span
        o12, o21 = r1 - o11, c1 - o11
        o22 = total - r1 - c1 + o11
        g2 = 0.0
        for o, r, c in ((o11, r1, c1), (o12, r1, total - c1), (o21, total - r1, c1),
                        (o22, total - r1, total - c1)):
            g2 += xlogx(o, r * c / total)
        scores += g2 > 0
    print(f"pairs={len(joint)} positive={scores}")


def window(tokens, size, runs):
    windows = 0
    for r in range(runs):
        previous = None
        for start in range(size // runs * r, len(tokens), size):
            current = set(tokens[start:start + size])
            if previous is not None:
                shared = len(current & previous)
                _ = 2 * shared / (len(current) + len(previous))
            previous = current
            windows += 1
    print(f"windows={windows}")


def main():
    mode = sys.argv[1]
    if mode == "window":
        window(words(sys.argv[4:]), int(sys.argv[2]), int(sys.argv[3]))
    elif mode == "ngrams":
        ngrams(words(sys.argv[2:]))
    elif mode == "collocates":
        collocates(words(sys.argv[2:]))
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
