#!/usr/bin/env python3
"""Plain-Python peers of word_list_runs_bench, with sets; each prints its own step's seconds.

  peers.py clusters TEXT OUT     the 2- to 5-word clusters of TEXT (words: runs of A-Z a-z,
                                 upper-cased) with frequency 5 or more, sorted, one
                                 "cluster<TAB>frequency" a line (data for both sides)
  peers.py containment CLUSTERS  every shorter run of a cluster's words that is itself a
                                 cluster (timed: the containment step)
  peers.py compounds WORDS OUT   every split of a word (minimum part 3) whose head and tail are
                                 words, neither with an apostrophe; one line a word
                                 "word<TAB>{head,tail}..." (timed: finding and writing)
"""
import collections
import re
import sys
import time


def read_lines(name):
    with open(name, encoding="utf-8", errors="surrogateescape") as f:
        return f.read().splitlines()


def clusters(text_name, out_name):
    with open(text_name, encoding="utf-8", errors="surrogateescape") as f:
        words = [w.upper() for w in re.findall(r"[A-Za-z]+", f.read())]
    counts = collections.Counter()
    for n in range(2, 6):
        for i in range(len(words) - n + 1):
            counts[" ".join(words[i:i + n])] += 1
    kept = sorted(c for c, v in counts.items() if v >= 5)
    with open(out_name, "w", encoding="utf-8") as f:
        for c in kept:
            f.write(f"{c}\t{counts[c]}\n")
    print(f"clusters={len(kept)}")


def containment(clusters_name):
    names = [line.split("\t")[0] for line in read_lines(clusters_name) if line]
    t0 = time.perf_counter()
    known = set(names)
    found = 0
    for c in names:
        w = c.split(" ")
        n = len(w)
        for s in range(n):
            for e in range(s + 1, n + 1):
                if e - s < n and " ".join(w[s:e]) in known:
                    found += 1
    print(f"clusters={len(names)} containments={found} s={time.perf_counter() - t0:.4f}")


def compounds(words_name, out_name, min_part=3):
    words = [w for w in read_lines(words_name) if w]
    t0 = time.perf_counter()
    known = set(words)
    lines = []
    for w in words:
        if len(w) < 2 * min_part:
            continue
        splits = []
        for k in range(min_part, len(w) + 1):
            tail = w[k:]
            if len(tail) < min_part:
                break
            if tail not in known:
                continue
            head = w[:k]
            if head in known and "'" not in head and "'" not in tail:
                splits.append(f"\t{{{head},{tail}}}")
        if splits:
            lines.append(w + "".join(splits))
    with open(out_name, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n".join(lines) + "\n")
    print(f"words={len(words)} compounds={len(lines)} s={time.perf_counter() - t0:.4f}")


if __name__ == "__main__":
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "clusters" and len(sys.argv) == 4:
        clusters(sys.argv[2], sys.argv[3])
    elif what == "containment" and len(sys.argv) == 3:
        containment(sys.argv[2])
    elif what == "compounds" and len(sys.argv) == 4:
        compounds(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
