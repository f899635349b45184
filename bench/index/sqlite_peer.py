#!/usr/bin/env python3
"""The peer of index_bench make: a token table indexed by type in SQLite, built in plain
Python from the same words (letters and digits, an apostrophe between two letters inside a word,
upper-cased, a word with a digit as "#").

    sqlite_peer.py DB TEXT...
"""
import os
import re
import sqlite3
import sys

WORD = re.compile(r"[A-Za-z0-9]+(?:'[A-Za-z]+)*")


def main():
    db, texts = sys.argv[1], sys.argv[2:]
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    con.execute("PRAGMA journal_mode=OFF")
    con.execute("PRAGMA synchronous=OFF")
    con.execute("CREATE TABLE types (id INTEGER PRIMARY KEY, word TEXT UNIQUE)")
    con.execute("CREATE TABLE tokens (id INTEGER PRIMARY KEY, type INTEGER, text INTEGER, pos INTEGER)")
    types = {}
    rows = []
    for t, name in enumerate(texts, 1):
        with open(name, encoding="utf-8", errors="replace") as f:
            data = f.read()
        for m in WORD.finditer(data):
            w = m.group(0).upper()
            if any(c.isdigit() for c in w):
                w = "#"
            n = types.get(w)
            if n is None:
                n = types[w] = len(types)
            rows.append((n, t, m.start()))
    con.executemany("INSERT INTO types (id, word) VALUES (?, ?)", ((n, w) for w, n in types.items()))
    con.executemany("INSERT INTO tokens (type, text, pos) VALUES (?, ?, ?)", rows)
    con.execute("CREATE INDEX tokens_type ON tokens (type)")
    con.commit()
    con.close()
    print(f"tokens={len(rows)} types={len(types)} bytes={os.path.getsize(db)}")


if __name__ == "__main__":
    main()
