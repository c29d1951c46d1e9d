#!/usr/bin/python3
"""Scores `orvik-search facts` against the truth of a set made by make_set.py.

Usage: score.py [--set DIR] [--search PATH] [--db FILE] [--no-index] [--jobs J]
                [--only digital|scanned] [--part dev|held] [--show-wrong N]

Indexes the set's documents into DB (a fresh file in the set folder unless
given), asks for the facts of every document and prints per fact: right,
wrong, missing (truth has one, none read), invented (truth has none, one read)
and the aims met or missed.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import unicodedata
from concurrent.futures import ThreadPoolExecutor
from decimal import Decimal, InvalidOperation

FACTS = ["date", "sender", "kind", "amount", "number", "iban"]


def fold(text):
    """Case, space and punctuation folding for names."""
    t = unicodedata.normalize("NFKC", text).casefold()
    t = re.sub(r"[\s.,·\-–]+", " ", t)
    return t.strip()


def fact_value(fact, entry):
    if entry is None:
        return None
    if not isinstance(entry, dict) or "value" not in entry:
        raise ValueError("%s is not null or an object with value: %r" % (fact, entry))
    return entry


def same(fact, truth, got, aliases):
    value = got["value"]
    if fact == "date":
        return value == truth
    if fact == "sender":
        names = {fold(truth)} | {fold(a) for a in aliases.get(truth, [])}
        return fold(str(value)) in names
    if fact == "kind":
        return fold(str(value)) == fold(truth)
    if fact == "amount":
        try:
            ok = Decimal(str(value)) == Decimal(truth["value"])
        except InvalidOperation:
            return False
        return ok and str(got.get("currency", "")).upper() == truth["currency"]
    if fact == "number":
        return re.sub(r"\s", "", str(value)).upper() == re.sub(r"\s", "", truth).upper()
    if fact == "iban":
        return re.sub(r"\s", "", str(value)).upper() == truth
    raise KeyError(fact)


def ask(search, db, path):
    r = subprocess.run([search, "facts", "--db", db, path], capture_output=True, text=True)
    if r.returncode == 1:
        return {f: None for f in FACTS}, None
    if r.returncode != 0:
        first = (r.stderr.strip().splitlines() or [""])[0]
        return None, "exit %d: %s" % (r.returncode, first[:200])
    try:
        obj = json.loads(r.stdout)
        missing_keys = [f for f in FACTS if f not in obj]
        if missing_keys:
            return None, "keys missing: %s" % ", ".join(missing_keys)
        return {f: fact_value(f, obj[f]) for f in FACTS}, None
    except (ValueError, json.JSONDecodeError) as e:
        return None, "bad output: %s" % e


def part_of(doc):
    """The half of a set a document belongs to: "dev" (the original's number even) to look at
    while changing the readers, "held" (odd) to measure them on. A scan goes with its original."""
    name = os.path.basename(doc.get("scanned_from") or doc["file"])
    numbers = re.findall(r"\d+", name)
    return "dev" if numbers and int(numbers[-1]) % 2 == 0 else "held"


def percent(n, d):
    return 100.0 * n / d if d else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--set", default="/tmp/facts_set")
    ap.add_argument("--search", default="orvik-search")
    ap.add_argument("--db")
    ap.add_argument("--no-index", action="store_true", help="DB already holds the set")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", choices=["digital", "scanned"])
    ap.add_argument("--part", choices=["dev", "held"],
                    help="one half of the set: dev to tune on, held to measure on")
    ap.add_argument("--show-wrong", type=int, default=5, help="examples per fact")
    a = ap.parse_args()

    with open(os.path.join(a.set, "truth.json"), encoding="utf-8") as f:
        truth = json.load(f)
    aliases = truth["aliases"]
    docs = truth["documents"]
    if a.only:
        docs = [d for d in docs if d["scanned"] == (a.only == "scanned")]
    if a.part:
        docs = [d for d in docs if part_of(d) == a.part]
    db = a.db or os.path.join(a.set, "score-index.sqlite")
    if not a.no_index:
        if not a.db and os.path.exists(db):
            os.remove(db)
        r = subprocess.run(["nice", "-n", "10", a.search, "index", "--db", db,
                            os.path.join(a.set, "docs")], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("indexing failed (exit %d): %s" % (r.returncode, r.stderr.strip()))

    paths = [os.path.abspath(os.path.join(a.set, d["file"])) for d in docs]
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        answers = list(pool.map(lambda p: ask(a.search, db, p), paths))

    counts = {f: dict(right=0, wrong=0, missing=0, invented=0, none_right=0) for f in FACTS}
    examples = {f: [] for f in FACTS}
    errors = []
    for d, (got, err) in zip(docs, answers):
        if err:
            errors.append((d["file"], err))
            got = {f: None for f in FACTS}
        for f in FACTS:
            t, g = d[f], got[f]
            c = counts[f]
            if t is None and g is None:
                # A document without an answer has not shown that it reads nothing.
                c["none_right"] += 0 if err else 1
            elif t is None:
                c["invented"] += 1
                examples[f].append((d["file"], None, g["value"]))
            elif g is None:
                c["missing"] += 1
            elif same(f, t, g, aliases):
                c["right"] += 1
            else:
                c["wrong"] += 1
                examples[f].append((d["file"], t, g["value"]))

    print("%d documents (%d scanned), %s" % (len(docs), sum(d["scanned"] for d in docs), a.search))
    print("%-7s %6s %6s %8s %9s %10s" % ("fact", "right", "wrong", "missing", "invented", "none right"))
    for f in FACTS:
        c = counts[f]
        print("%-7s %6d %6d %8d %9d %10d" % (f, c["right"], c["wrong"], c["missing"],
                                              c["invented"], c["none_right"]))
    if errors:
        print("%d documents without an answer, e.g. %s: %s" % (len(errors), *errors[0]))

    def rate(f, subset):
        right = sum(1 for d, (g, e) in zip(docs, answers)
                    if subset(d) and d[f] is not None and not e and g[f] is not None
                    and same(f, d[f], g[f], aliases))
        total = sum(1 for d in docs if subset(d) and d[f] is not None)
        return right, total

    aims = []
    r, n = rate("date", lambda d: True)
    aims.append(("Belegdatum right where one is", r, n, 97.0))
    none_ok = sum(1 for d, (g, e) in zip(docs, answers)
                  if d["date"] is None and not e and g["date"] is None)
    aims.append(("no date invented where none is", none_ok,
                 sum(1 for d in docs if d["date"] is None), 99.0))
    r, n = rate("sender", lambda d: True)
    aims.append(("Absender", r, n, 92.0))
    r, n = rate("kind", lambda d: True)
    aims.append(("Art", r, n, 92.0))
    r, n = rate("amount", lambda d: d["kind"] == "Rechnung")
    aims.append(("Betrag of invoices", r, n, 97.0))
    for f in FACTS:
        r, n = rate(f, lambda d: True)
        aims.append(("%s (second round)" % f, r, n, {"iban": 97.0, "number": 92.0}.get(f, 95.0)))
    all_right = sum(rate(f, lambda d: True)[0] for f in FACTS)
    all_total = sum(rate(f, lambda d: True)[1] for f in FACTS)
    aims.append(("all facts (90 % on scans)", all_right, all_total, 90.0 if a.only == "scanned" else 95.0))
    print("aims:")
    for name, right, total, aim in aims:
        if not total:
            print("  %-32s none in the set" % name)
            continue
        p = percent(right, total)
        print("  %-32s %4d/%-4d %6.1f %%  aim %4.0f %%  %s" %
              (name, right, total, p, aim, "met" if p >= aim else "MISSED"))
    # The customer's own account given as the sender's, where the truth names it.
    customer = [d["file"] for d, (g, e) in zip(docs, answers)
                if d.get("customer_iban") and not e and g["iban"] is not None
                and re.sub(r"\s", "", str(g["iban"]["value"])).upper() == d["customer_iban"]]
    if any(d.get("customer_iban") for d in docs):
        print("  customer accounts given as the sender's: %d of %d documents naming one%s" %
              (len(customer), sum(1 for d in docs if d.get("customer_iban")),
               "" if not customer else " (" + ", ".join(customer[:5]) + ")"))
    # Confidence: wrong readings (wrong or invented) against right ones.
    right_conf, wrong_conf = [], []
    for d, (g, e) in zip(docs, answers):
        if e:
            continue
        for f in FACTS:
            if g[f] is None or "confidence" not in g[f]:
                continue
            ok = d[f] is not None and same(f, d[f], g[f], aliases)
            (right_conf if ok else wrong_conf).append(float(g[f]["confidence"]))
    med = lambda v: sorted(v)[len(v) // 2] if v else float("nan")
    print("  confidence median: right %.2f (%d readings, aim > 0.85), wrong %.2f (%d readings, aim < 0.60)" %
          (med(right_conf), len(right_conf), med(wrong_conf), len(wrong_conf)))
    if a.show_wrong:
        for f in FACTS:
            for file, t, g in examples[f][:a.show_wrong]:
                print("  %s %s: truth %s, read %s" % (f, file, json.dumps(t, ensure_ascii=False),
                                                     json.dumps(g, ensure_ascii=False)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
