#!/usr/bin/env python3
"""Compares consistency_bench --out with peer.py's output: rows and shared counts exactly, the
Dice values within single precision.

    compare.py OURS PEER
"""
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as a, open(sys.argv[2], encoding="utf-8") as b:
        ours, peer = a.read().splitlines(), b.read().splitlines()
    if len(ours) != len(peer):
        print("differ: %d lines against %d" % (len(ours), len(peer)))
        return 1
    for k, (x, y) in enumerate(zip(ours, peer)):
        if x == y:
            continue
        fx, fy = x.split("\t"), y.split("\t")
        if fx[0] == "P" and fx[:4] == fy[:4] and abs(float(fx[4]) - float(fy[4])) <= 1e-6:
            continue
        print("differ at line %d:\n  ours %s\n  peer %s" % (k + 1, x, y))
        return 1
    print("equal: %d lines" % len(ours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
