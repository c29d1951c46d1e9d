#!/usr/bin/env python3
"""The embedded index's size, table by table, against Recoll's Xapian database on the same PDFs.

Usage: scripts/measure-index-size.py [--orvik-search PATH] [--work DIR] [--count 300]
                                     [--source /usr/share/doc] [--keep]

Takes the PDFs below SOURCE in sorted path order and keeps the first COUNT whose first pages hold
text (pdftotext), hard-linked into WORK/docs under their own paths (no copy; a link across file
systems falls back to a copy). Indexes that folder with `orvik-search index` into WORK/index.sqlite
and with `recollindex` (no stemming, as the query bench) into WORK/recoll, then prints the bytes
of each table and index of ours (SQLite's dbstat; an FTS5 table with its shadow tables), per
indexed page too, and the size of Recoll's database. --keep reuses WORK/docs and the indexes.
"""
import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys

HAS_TEXT = re.compile(r"[^\W\d_]{3}")


def pdfs_with_text(source, count):
    paths = []
    for folder, _, names in os.walk(source):
        paths += [os.path.join(folder, n) for n in names if n.lower().endswith(".pdf")]
    chosen = []
    for path in sorted(paths):
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        out = subprocess.run(["pdftotext", "-q", "-l", "3", path, "-"], capture_output=True).stdout
        if HAS_TEXT.search(out.decode("utf-8", "replace")):
            chosen.append(path)
            if len(chosen) == count:
                break
    return chosen


def link_into(docs, paths):
    for path in paths:
        target = os.path.join(docs, path.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            os.link(path, target)
        except OSError:
            shutil.copy2(path, target)


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(folder) for n in names)


def table_group(name, virtual):
    """The table an SQLite object belongs to: an FTS5 table's shadow tables count with it."""
    for table in virtual:
        if name.startswith(table + "_"):
            return table
    if name.startswith("sqlite_autoindex_"):
        return name[len("sqlite_autoindex_"):].rsplit("_", 1)[0]
    return name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--orvik-search",
                        default=os.path.join(os.path.dirname(__file__), "..", "build", "release", "bin", "orvik-search"))
    parser.add_argument("--work", default="/tmp/orvik-index-size")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--source", default="/usr/share/doc")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    docs = os.path.join(args.work, "docs")
    db = os.path.join(args.work, "index.sqlite")
    conf = os.path.join(args.work, "recoll")
    if not (args.keep and os.path.isdir(docs)):
        shutil.rmtree(args.work, ignore_errors=True)
        paths = pdfs_with_text(args.source, args.count)
        link_into(docs, paths)
        with open(os.path.join(args.work, "files.txt"), "w") as f:
            f.write("".join(p + "\n" for p in paths))
    if not (args.keep and os.path.exists(db)):
        subprocess.run([args.orvik_search, "index", "--db", db, docs], stdout=subprocess.DEVNULL, check=False)
    if not (args.keep and os.path.isdir(os.path.join(conf, "xapiandb"))):
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "recoll.conf"), "w") as f:
            f.write(f"topdirs = {docs}\nindexstemminglanguages = \n")
        subprocess.run(["recollindex", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    con = sqlite3.connect(db)
    con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    virtual = [r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE sql LIKE 'CREATE VIRTUAL TABLE%'")]
    files = con.execute("SELECT count(*) FROM files").fetchone()[0]
    pages = con.execute("SELECT count(*) FROM pages WHERE page >= 0").fetchone()[0]
    groups = {}
    for name, size in con.execute("SELECT name, sum(pgsize) FROM dbstat GROUP BY name"):
        group = table_group(name, virtual)
        groups.setdefault(group, []).append((name, size))
    con.close()
    ours = os.path.getsize(db) + sum(os.path.getsize(db + s) for s in ("-wal",) if os.path.exists(db + s))
    recoll = folder_bytes(os.path.join(conf, "xapiandb"))
    print(f"{files} files, {pages} pages; PDFs {folder_bytes(docs) / 1e6:.1f} MB")
    print(f"{'table':28} {'MB':>8} {'bytes/page':>11}")
    for group, parts in sorted(groups.items(), key=lambda g: -sum(s for _, s in g[1])):
        total = sum(s for _, s in parts)
        print(f"{group:28} {total / 1e6:8.2f} {total / max(pages, 1):11.0f}")
        for name, size in sorted(parts, key=lambda p: -p[1]) if len(parts) > 1 else []:
            print(f"  {name:26} {size / 1e6:8.2f} {size / max(pages, 1):11.0f}")
    print(f"ours (file): {ours / 1e6:.2f} MB; Recoll (xapiandb): {recoll / 1e6:.2f} MB; "
          f"ratio {ours / max(recoll, 1):.2f}x")


if __name__ == "__main__":
    sys.exit(main())
