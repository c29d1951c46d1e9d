#!/usr/bin/env python3
"""Measures orvik-ocr against ocrmypdf on a set made by make_set.py.

Recognition: every image-only PDF of the set through `orvik-ocr -l deu IN -o OUT` and through
`ocrmypdf -l deu --rotate-pages --deskew -j 1 IN OUT` (OMP_THREAD_LIMIT=1 for both). Per condition:
word recall (the known words found in pdftotext's text, each as often as it is known) and CER
(the edit distance of pdftotext's text to the known text, blanks collapsed, per known character);
for a blank back the characters invented.

Size (--sizes): orvik-ocr on the set's pictures (PNG or JPEG; the first --size-rounds rounds) into a
new PDF, by default (and with --compact when asked), against ocrmypdf's output above (made from the same pictures, wrapped unchanged by
img2pdf; its default picture forms). Each output of orvik-ocr is recognised again
(orvik-ocr --redo-text) and the recall of that text is set beside the recall of the first reading:
the stored picture must stay as legible as the scan.

Load: the machine's one-minute load average, sampled every 10 s while the tools run.

Outputs are kept in WORKDIR (one file per tool and page) and not made again, so a second run only
scores; --redo TOOL removes that tool's outputs first (orvik, orvik-pictures, ocrmypdf). --only
ocrmypdf runs the oracle's side alone (it takes minutes a page on a loaded machine: start it early,
score later), --only orvik ours alone.
"""
import argparse, collections, concurrent.futures, glob, os, re, subprocess, sys, threading

ENV = dict(os.environ, OMP_THREAD_LIMIT="1", ASAN_OPTIONS="detect_leaks=0")


def text_of(pdf):
    r = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, env=ENV)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else ""


def words(text):
    return re.findall(r"\w+", text)


def recall(known, text):
    found = collections.Counter(words(text))
    want = collections.Counter(words(known))
    return sum(min(n, found[w]) for w, n in want.items()), sum(want.values())


def edit_distance(a, b):
    """Levenshtein distance, in a band around the diagonal that doubles until the result fits in it."""
    while a and b and a[0] == b[0]:
        a, b = a[1:], b[1:]
    while a and b and a[-1] == b[-1]:
        a, b = a[:-1], b[:-1]
    if not a or not b:
        return len(a) + len(b)
    band = max(64, abs(len(a) - len(b)) + 1)
    while True:
        d = banded(a, b, band)
        if d <= band or band >= max(len(a), len(b)):
            return d
        band *= 2


def banded(a, b, band):
    big = len(a) + len(b)
    previous = [j if j <= band else big for j in range(len(b) + 1)]
    for i in range(1, len(a) + 1):
        lo, hi = max(1, i - band), min(len(b), i + band)
        current = [big] * (len(b) + 1)
        if i <= band:
            current[0] = i
        ca = a[i - 1]
        for j in range(lo, hi + 1):
            current[j] = min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != b[j - 1]))
        previous = current
    return previous[-1]


def norm(text):
    return " ".join(text.split())


class Load:
    """The one-minute load average, sampled while the tools run."""

    def __init__(self):
        self.samples, self.stop = [], threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)

    def sample(self):
        while True:
            self.samples.append(os.getloadavg()[0])
            if self.stop.wait(10):
                return

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *args):
        self.stop.set()
        self.thread.join()

    def text(self):
        if not self.samples:
            return "–"
        return "%.0f (%.0f-%.0f)" % (sum(self.samples) / len(self.samples), min(self.samples), max(self.samples))


def run_job(job):
    """job: (arguments, output) pairs run one after the other, each unless its output is there."""
    for args, out in job:
        if os.path.exists(out):
            continue
        r = subprocess.run(args, capture_output=True, env=ENV)
        if r.returncode not in (0, 3, 6):
            return args, r.returncode, r.stderr.decode("utf-8", "replace")[-300:]
    return None, 0, ""


def run_all(jobs, workers):
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for args, code, err in pool.map(run_job, jobs):
            if args:
                print("FEHLER", " ".join(args), code, err, file=sys.stderr)


def condition_of(name):
    return name.rsplit("-", 2)[0]


def score(known, text, row):
    if not known.strip():
        row[2] += len(norm(text))  # invented characters
        return
    hit, total = recall(known, text)
    row[0] += hit
    row[1] += total
    row[2] += edit_distance(norm(known), norm(text))
    row[3] += len(norm(known))


def recall_text(r):
    return f"{100.0 * r[0] / r[1]:.2f} %" if r[1] else "–"


def cer_text(r):
    return f"{100.0 * r[2] / r[3]:.2f} %" if r[3] else f"{r[2]} Zeichen erfunden"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("set", help="the folder make_set.py wrote")
    p.add_argument("work", help="the folder for the tools' outputs")
    p.add_argument("--orvik", help="the orvik-ocr program (a Release build); needed unless --only ocrmypdf")
    p.add_argument("--jobs", type=int, default=2, help="pages run at once (default 2)")
    p.add_argument("--sizes", action="store_true", help="also measure the picture input's output sizes")
    p.add_argument("--size-rounds", type=int, default=1, help="rounds of the set whose sizes are measured (default 1)")
    p.add_argument("--compact", action="store_true", help="sizes with --compact too")
    p.add_argument("--score-only", action="store_true", help="run nothing: score the pages both tools have done")
    p.add_argument("--oracle-timeout", type=int, help="seconds ocrmypdf gives Tesseract a page (its default 180 "
                   "runs out on a loaded machine and leaves the page without text)")
    p.add_argument("--only", choices=["orvik", "ocrmypdf"], help="run that tool's pages alone and score nothing")
    p.add_argument("--redo", action="append", default=[], choices=["orvik", "orvik-pictures", "ocrmypdf"],
                   help="remove that tool's outputs first")
    a = p.parse_args()
    if not a.orvik and a.only != "ocrmypdf":
        p.error("--orvik fehlt")
    os.makedirs(a.work, exist_ok=True)
    prefixes = {"orvik": ["orvik-"], "orvik-pictures": ["pic-", "compact-", "again-", "again-compact-"],
                "ocrmypdf": ["ocrmypdf-"]}
    for tool in a.redo:
        for prefix in prefixes[tool]:
            for path in glob.glob(os.path.join(a.work, prefix + "*.pdf")):
                os.remove(path)

    # A page whose known text is written is whole (make_set.py writes it last).
    # Round by round (the name's last number), so that a run cut short has every condition.
    names = sorted((os.path.basename(pdf)[:-4] for pdf in glob.glob(os.path.join(a.set, "*.pdf"))
                    if os.path.exists(pdf[:-4] + ".txt")), key=lambda n: (int(n.rsplit("-", 1)[1]), n))
    out = lambda prefix, name: os.path.join(a.work, prefix + name + ".pdf")
    pictures = {}
    forms = ["pic-", "compact-"] if a.compact else ["pic-"]
    jobs = []
    for name in names:
        pdf = os.path.join(a.set, name + ".pdf")
        jobs.append([([a.orvik, "-l", "deu", pdf, "-o", out("orvik-", name)], out("orvik-", name))])
        timeout = ["--tesseract-timeout", str(a.oracle_timeout)] if a.oracle_timeout else []
        jobs.append([(["ocrmypdf", "-q", "-l", "deu", "--rotate-pages", "--deskew", "-j", "1"] + timeout +
                      [pdf, out("ocrmypdf-", name)], out("ocrmypdf-", name))])
        found = [f for f in glob.glob(os.path.join(a.set, name + ".*")) if f.endswith((".png", ".jpg"))]
        if a.sizes and found and int(name.rsplit("-", 1)[1]) <= a.size_rounds:
            pictures[name] = found[0]
            for prefix in forms:
                # Made, then recognised again from the stored picture alone.
                jobs.append([([a.orvik, "-l", "deu"] + (["--compact"] if prefix == "compact-" else []) +
                              [found[0], "-o", out(prefix, name)], out(prefix, name)),
                             ([a.orvik, "-l", "deu", "--redo-text", out(prefix, name), "-o",
                               out("again-" + prefix, name)], out("again-" + prefix, name))])
    if a.only:
        mine = ["ocrmypdf"] if a.only == "ocrmypdf" else [a.orvik]
        jobs = [job for job in jobs if job[0][0][0] in mine]
        with Load() as load:
            run_all(jobs, a.jobs)
        print(f"{len(jobs)} Seiten mit {a.only}; Last (1 min, Mittel und Spanne): {load.text()}")
        return
    if a.score_only:
        jobs = []
        names = [n for n in names if all(os.path.exists(out(t, n)) for t in ("orvik-", "ocrmypdf-"))]
        pictures = {n: p for n, p in pictures.items() if all(os.path.exists(out("again-" + f, n)) for f in forms)}
    with Load() as load:
        run_all(jobs, a.jobs)

    tools = ["orvik", "ocrmypdf"]
    rows = collections.defaultdict(lambda: {t: [0, 0, 0, 0] for t in tools})
    counts = collections.Counter()
    for name in names:
        known = open(os.path.join(a.set, name + ".txt"), encoding="utf-8").read()
        counts[condition_of(name)] += 1
        for t in tools:
            score(known, text_of(out(t + "-", name)), rows[condition_of(name)][t])
    print(f"{len(names)} Seiten; Last (1 min, Mittel und Spanne): {load.text()}")
    print("| Bedingung | Seiten | orvik Wort-Recall | ocrmypdf Wort-Recall | orvik CER | ocrmypdf CER |")
    print("|---|---|---|---|---|---|")
    overall = {t: [0, 0, 0, 0] for t in tools}
    for condition in sorted(rows):
        r = rows[condition]
        for t in tools:
            if r[t][1]:
                overall[t] = [x + y for x, y in zip(overall[t], r[t])]
        print(f"| {condition} | {counts[condition]} | {recall_text(r['orvik'])} | {recall_text(r['ocrmypdf'])} | "
              f"{cer_text(r['orvik'])} | {cer_text(r['ocrmypdf'])} |")
    print(f"| gesamt (Text) | {sum(counts.values()) - counts['blank']} | {recall_text(overall['orvik'])} | "
          f"{recall_text(overall['ocrmypdf'])} | {cer_text(overall['orvik'])} | {cer_text(overall['ocrmypdf'])} |")

    if a.sizes:
        size = lambda path: os.path.getsize(path) if os.path.exists(path) else 0
        by = collections.defaultdict(lambda: collections.Counter())
        again = collections.defaultdict(lambda: collections.defaultdict(lambda: [0, 0, 0, 0]))
        for name, picture in pictures.items():
            c = condition_of(name)
            known = open(os.path.join(a.set, name + ".txt"), encoding="utf-8").read()
            by[c]["bild"] += size(picture)
            by[c]["ocrmypdf"] += size(out("ocrmypdf-", name))
            for prefix in forms:
                by[c][prefix] += size(out(prefix, name))
                score(known, text_of(out(prefix, name)), again[c][prefix])
                score(known, text_of(out("again-" + prefix, name)), again[c]["again-" + prefix])
        print()
        print("| Bedingung | Bilder | ocrmypdf | orvik | orvik --compact | Recall orvik / wieder | Recall compact / wieder |")
        print("|---|---|---|---|---|---|---|")
        total = collections.Counter()
        sums = collections.defaultdict(lambda: [0, 0, 0, 0])
        mb = lambda n: f"{n / 1e6:.2f} MB"
        for c in sorted(by):
            total.update(by[c])
            for k, r in again[c].items():
                sums[k] = [x + y for x, y in zip(sums[k], r)]
            g = again[c]
            print(f"| {c} | {mb(by[c]['bild'])} | {mb(by[c]['ocrmypdf'])} | {mb(by[c]['pic-'])} | "
                  f"{mb(by[c]['compact-'])} | {recall_text(g['pic-'])} / {recall_text(g['again-pic-'])} | "
                  f"{recall_text(g['compact-'])} / {recall_text(g['again-compact-'])} |")
        print(f"| gesamt | {mb(total['bild'])} | {mb(total['ocrmypdf'])} | {mb(total['pic-'])} | "
              f"{mb(total['compact-'])} | {recall_text(sums['pic-'])} / {recall_text(sums['again-pic-'])} | "
              f"{recall_text(sums['compact-'])} / {recall_text(sums['again-compact-'])} |")


if __name__ == "__main__":
    main()
