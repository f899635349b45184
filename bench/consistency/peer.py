#!/usr/bin/env python3
"""The set-based reference of a detailed consistency list.

Reads the count files of a batch (DIR/counts/*.txt, one "word<TAB>frequency" a line), builds
each word's row across the lists (words capitalised, as the list makes them) and, for every
pair of lists, the words they share by set intersection with their Dice coefficient
(2 x shared / (a + b), a and b the lists' numbers of entries). Writes the rows and relations
in the format of consistency_bench --out.

    peer.py DIR OUT
"""
import os
import sys
import time


def main():
    folder, out = sys.argv[1], sys.argv[2]
    start = time.perf_counter()
    names = sorted(n for n in os.listdir(os.path.join(folder, "counts")) if n.endswith(".txt"))
    n = len(names)
    rows = {}
    sets = []
    sizes = []
    for f, name in enumerate(names):
        words = set()
        entries = 0
        with open(os.path.join(folder, "counts", name), encoding="utf-8") as handle:
            for line in handle:
                word, freq = line.rstrip("\n").split("\t")
                key = word.upper()
                row = rows.get(key)
                if row is None:
                    row = rows[key] = [0] * n
                row[f] += int(freq)
                words.add(key)
                entries += 1
        sets.append(words)
        sizes.append(entries)
    lines = []
    for word in sorted(rows, key=lambda w: [ord(c) for c in w]):
        lines.append("R\t%s\t%s\n" % (word, " ".join(str(v) for v in rows[word])))
    for i in range(n):
        for j in range(i + 1, n):
            shared = len(sets[i] & sets[j])
            total = sizes[i] + sizes[j]
            dice = 2.0 * shared / total if total else 0.0
            lines.append("P\t%d\t%d\t%d\t%.9g\n" % (i, j, shared, dice))
    with open(out, "w", encoding="utf-8") as handle:
        handle.writelines(lines)
    print("peer %.3f s" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
