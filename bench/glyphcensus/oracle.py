#!/usr/bin/env python3
"""Counts fr100 the plain way and checks glyphcensus's counts against it.

usage: oracle.py TEXT CHARS_TSV PREFIX GRAMS_TSV

Rules (those of the bench's settings): a letter is an alphabetic character, or an apostrophe
(straight or curly) or hyphen with letters on both sides; word positions count the letters of
a run from 1; char 3-grams are runs of 3 letters, initial at the start of a run, final at its
end, medial otherwise. Counts are of UTF-16 code units.
"""
import sys
import time
import unicodedata
from collections import Counter

MIDDLE = "'\u2019-"


def letter_runs(text):
    """The runs of word letters: letters joined by single middle characters."""
    n = len(text)
    is_alpha = [c.isalpha() for c in text]
    runs, start = [], None
    for i in range(n + 1):
        letter = i < n and (is_alpha[i] or (text[i] in MIDDLE and 0 < i < n - 1
                                           and is_alpha[i - 1] and is_alpha[i + 1]))
        if letter and start is None:
            start = i
        elif not letter and start is not None:
            runs.append(text[start:i])
            start = None
    return runs


def check_data(text):
    # The plain rules hold only for text without characters whose letter status differs
    # between Python and ICU's Alphabetic property (marks, letter numbers, supplementary).
    for c in set(text):
        cat = unicodedata.category(c)
        if ord(c) > 0xFFFF or cat[0] == 'M' or cat in ('Nl', 'Lm', 'So', 'Co', 'Cs'):
            sys.exit(f"the oracle cannot judge U+{ord(c):04X} ({cat})")


def read_tsv(name):
    with open(name, encoding='utf-8') as f:
        return [line.rstrip('\n').split('\t') for line in f]


def main():
    text_name, chars_tsv, prefix_name, grams_tsv = sys.argv[1:5]
    t0 = time.time()
    text = open(text_name, encoding='utf-8').read()
    check_data(text)
    units = Counter(text)
    positions = Counter()
    for run in letter_runs(text):
        for p, c in enumerate(run[:10], 1):
            positions[(ord(c), p)] += 1
    got_units, got_positions = {}, {}
    for row in read_tsv(chars_tsv):
        if row[0] == 'U':
            got_units[int(row[1])] = int(row[2])
        else:
            got_positions[(int(row[1]), int(row[2]))] = int(row[3])
    want_units = {ord(c): n for c, n in units.items()}
    ok = want_units == got_units and dict(positions) == got_positions
    t1 = time.time()

    prefix = open(prefix_name, encoding='utf-8').read()
    grams = Counter()
    for run in letter_runs(prefix):
        for i in range(len(run) - 2):
            where = 'I' if i == 0 else ('F' if i + 3 == len(run) else 'M')
            grams[(run[i:i + 3], where)] += 1
    got_grams = {(r[1], r[2]): int(r[3]) for r in read_tsv(grams_tsv)}
    ok_grams = dict(grams) == got_grams
    t2 = time.time()
    mb = len(open(text_name, 'rb').read()) / 1e6
    mb10 = len(open(prefix_name, 'rb').read()) / 1e6
    print(f"characters {'agree' if ok else 'DIFFER'} ({len(want_units)} units, "
          f"{sum(units.values())} counted, {mb / (t1 - t0):.1f} MB/s in Python); "
          f"3-grams {'agree' if ok_grams else 'DIFFER'} ({len(grams)} distinct, "
          f"{mb10 / (t2 - t1):.1f} MB/s in Python)")
    sys.exit(0 if ok and ok_grams else 1)


if __name__ == '__main__':
    main()
