#!/usr/bin/env python3
"""The Python peer of the key-words bench: for each count file ("word count" lines) of the
folder, the key words against the reference counts: four-cell G2, both passes, p from
math.erfc, kept when p <= 1e-6 (minimum frequency 3, positive ones with BIC and log ratio at
least 0), the 500 kept by signed BIC, else positive ones first; one output file per list."""
import math
import os
import sys


def read_counts(path):
    counts = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            w, n = line.split()
            counts[w] = int(n)
    return counts


def g2(a, b, c, d):
    n = c + d
    s = 0.0
    for o, e in ((a, (a + b) * c / n), (b, (a + b) * d / n),
                 (c - a, (n - a - b) * c / n), (d - b, (n - a - b) * d / n)):
        if o > 0:
            s += o * math.log(o / e)
    return max(2 * s, 0.0)


def key_words(study, ref, c, d, max_p=1e-6, min_freq=3, wanted=500):
    out = []
    first = set()
    for second, walked in ((False, study), (True, ref)):
        for w in sorted(walked):
            if walked[w] < min_freq:
                continue
            a, b = study.get(w, 0), ref.get(w, 0)
            k = g2(a, b, c, d)
            negative = a / c < b / d
            if math.erfc(math.sqrt(k / 2)) > max_p:
                continue
            bic = k - math.log(c + d)
            lr = math.log2((max(a, 0.5) / c) / (max(b, 0.5) / d))
            if not negative and (bic < 0 or lr < 0):
                continue
            if second and w in first:
                continue
            if not second:
                first.add(w)
            out.append((w, a, b, -k if negative else k, -bic if negative else bic, negative))
    if len(out) > wanted:
        out = sorted(out, key=lambda e: -e[4])[:wanted]
    else:
        out = sorted(out, key=lambda e: e[5])
    return out


def main():
    ref_path, folder, out_folder = sys.argv[1:4]
    ref = read_counts(ref_path)
    d = sum(ref.values())
    os.makedirs(out_folder, exist_ok=True)
    total = 0
    for name in sorted(os.listdir(folder)):
        study = read_counts(os.path.join(folder, name))
        c = sum(study.values())
        if c == 0:
            continue
        words = key_words(study, ref, c, d)
        total += len(words)
        with open(os.path.join(out_folder, name[:-4] + ".txt"), "w", encoding="utf-8") as f:
            for w, a, b, k, _, _ in words:
                f.write(f"{w}\t{a}\t{b}\t{k:.7g}\n")
    print(f"key_words={total}")


main()
