#!/usr/bin/env python3
"""The minimal pairs of a word list the plain indexed way, as a peer for duomatch_bench.

usage: peer.py WORDS_TSV OUT [MIN_LENGTH]
       peer.py --compare OURS PEER

WORDS_TSV holds "word<TAB>frequency" lines in UTF-8. The rules are those of the bench's
settings: all four rules on, comparisons from the first letter, no end letters. Each length
list is sorted without case (stable); a word is compared with the words one letter shorter,
of its length and one letter longer, found through dictionaries (words, words less one
letter, words with one letter blanked, sorted letters), and every candidate is classified
letter by letter. Lines are written as duomatch writes them, numbered, in UTF-8.

--compare reads duomatch's results file (UTF-16, a settings header up to its first line of
stars) and the peer's, and checks that both hold the same words with the same pairs; the
order of the lines and of a line's pairs may differ where the two sorts without case differ.
"""
import re
import sys
from collections import defaultdict

BLANK = "\0"  # never inside a word: the run leaves words with control letters out


def read_lists(name, min_length):
    lists = defaultdict(list)
    with open(name, encoding="utf-8") as f:
        for line in f:
            word, _, freq = line.rstrip("\r\n").partition("\t")
            if min_length <= len(word) <= 100 and min(word) >= " ":
                lists[len(word)].append((word, int(freq)))
    for words in lists.values():
        words.sort(key=lambda wf: wf[0].lower())
    return lists


def classify_same(w, v):
    """The rule of two words of one length with the same letters, or None."""
    diff = [i for i in range(len(w)) if w[i] != v[i]]
    if not diff:
        return "Swap"
    if len(diff) == 2:
        return "Swap"
    return "Anag."


def groups(keyed):
    """The lists of indexes that share a key, for keys held by two words or more."""
    by_key = {}
    for key, n in keyed:
        found = by_key.get(key)
        if found is None:
            by_key[key] = [n]
        else:
            found.append(n)
    return [g for g in by_key.values() if len(g) > 1]


def find_pairs(lists, min_length, out):
    # For each word, its pairs in the shorter, the same and the longer list: (index, rule).
    pairs = {length: [([], [], []) for _ in words] for length, words in lists.items()}
    for length, words in lists.items():
        own = pairs[length]
        texts = [w for w, _ in words]
        # Two words of one length with one letter different share a key with that letter
        # blanked; identical words share them all and are taken with the anagrams.
        for g in groups((w[:i] + BLANK + w[i + 1:], n) for n, w in enumerate(texts)
                        for i in range(length)):
            for a in g:
                for b in g:
                    if texts[a] != texts[b]:
                        own[a][1].append((b, "1-letter"))
        for g in groups(("".join(sorted(w)), n) for n, w in enumerate(texts)):
            for a in g:
                for b in g:
                    if a != b and words[a] != words[b]:
                        own[a][1].append((b, classify_same(texts[a], texts[b])))
        # A word one letter longer less one of its letters is the shorter word.
        shorter = lists.get(length - 1)
        if not shorter or length - 1 < min_length:
            continue
        short_pairs = pairs[length - 1]
        exact = {}
        for n, (w, _) in enumerate(shorter):
            exact.setdefault(w, []).append(n)
        for m, w in enumerate(texts):
            for i in range(length):
                if i == 0 or w[i] != w[i - 1]:
                    for n in exact.get(w[:i] + w[i + 1:], ()):
                        own[m][0].append((n, "Insert"))
                        short_pairs[n][2].append((m, "Insert"))

    number = 0
    for length in sorted(lists):
        words = lists[length]
        sections = (lists.get(length - 1), words, lists.get(length + 1))
        for (w, f), found in zip(words, pairs[length]):
            items = ["%s(%d)[%s]" % (*sections[s][n], rule)
                     for s in range(3) for n, rule in sorted(set(found[s]))]
            if items:
                number += 1
                out.write("%d\t%s\t(%d)\t%s\n" % (number, w, f, items[0] + "".join(
                    "," + item + " " for item in items[1:])))
    return number


ITEM = re.compile(r"([^,]*?)\((-?\d+)\)\[([^\]]*)\] ?")


def result_lines(text):
    """The result lines of a results file as {(word, freq): sorted pairs}."""
    lines = text.splitlines()
    if lines and lines[0].startswith("Minimal"):
        lines = lines[lines.index("*" * 26) + 1:]
    if lines and lines[-1] == "*" * 26:
        lines.pop()
    found = {}
    for line in lines:
        _, word, freq, rest = line.split("\t", 3)
        found[(word, freq)] = sorted(ITEM.findall(rest))
    return found


def compare(ours_name, peer_name):
    with open(ours_name, "rb") as f:
        ours = result_lines(f.read().decode("utf-16"))
    with open(peer_name, encoding="utf-8") as f:
        peer = result_lines(f.read())
    pairs = sum(len(p) for p in ours.values())
    if ours != peer:
        missing = sorted(set(peer) - set(ours))[:5]
        extra = sorted(set(ours) - set(peer))[:5]
        differ = [k for k in ours if k in peer and ours[k] != peer[k]][:5]
        print("pairs differ: peer only %s, ours only %s, different lines %s"
              % (missing, extra, differ))
        return 1
    print("same pairs: %d lines, %d pairs" % (len(ours), pairs))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "--compare":
        return compare(argv[2], argv[3])
    if len(argv) not in (3, 4):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    min_length = int(argv[3]) if len(argv) == 4 else 5
    lists = read_lists(argv[1], min_length)
    with open(argv[2], "w", encoding="utf-8") as out:
        find_pairs(lists, min_length, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
