#!/usr/bin/env python3
"""Set-based reference of the key-word database: reads one word file per key-word list (word, tab,
frequency), keeps the words key in at least 5 lists, intersects the text sets of every pair and
computes the four-cell G2 of (S, A, B, T) for the pairs sharing a text, keeping the 100
strongest of each word.
    peer.py DATA_DIR [OUT_FILE]"""
import math
import os
import sys
import time


def g2(s, a, b, t):
    cells = ((s, a * b / t), (a - s, a * (t - b) / t), (b - s, (t - a) * b / t),
             (t - a - b + s, (t - a) * (t - b) / t))
    return 2.0 * sum(o * math.log(o / e) for o, e in cells if o > 0 and e > 0)


def main():
    data = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) > 2 else None
    start = time.perf_counter()
    folder = os.path.join(data, "words")
    texts = {}
    names = sorted(os.listdir(folder))
    for number, name in enumerate(names, 1):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for line in f:
                word = line.split("\t", 1)[0]
                texts.setdefault(word, set()).add(number)
    total = len(names)
    words = sorted(w for w, ts in texts.items() if len(ts) >= 5)
    kept = {w: [] for w in words}
    for i, a in enumerate(words):
        ta = texts[a]
        for b in words[i + 1:]:
            shared = len(ta & texts[b])
            if shared:
                v = g2(shared, len(ta), len(texts[b]), total)
                kept[a].append((v, b, shared))
                kept[b].append((v, a, shared))
    lines = []
    for w in words:
        best = sorted(kept[w], key=lambda x: (-x[2], -x[0]))[:100]
        lines.extend(f"{w}\t{b}\t{s}\t{v:.2f}" for v, b, s in best)
    took = time.perf_counter() - start
    if out:
        with open(out, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    print(f"peer {took:.3f} s ({len(words)} words, {len(lines)} associates kept)")


if __name__ == "__main__":
    main()
