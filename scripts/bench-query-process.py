#!/usr/bin/env python3
"""`orvik-search query` against `recollq`, both as whole processes over the same documents.

Usage: scripts/bench-query-process.py [--orvik-search PATH] [--work DIR] [--rounds 5] FOLDER [QUERY...]

Indexes FOLDER with both programs once (orvik-search into WORK/index.sqlite, recollindex with a
configuration in WORK/recoll whose only top folder is FOLDER), then asks each query of both, 20
hits, output thrown away, ROUNDS times, alternating which goes first, so that a busy neighbour
weighs on both alike. Prints per query the median wall and CPU time (user + system of the child,
wait4) of each, and over all runs the median and p90 of the ratios orvik/recoll, with the load.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

QUERIES = ["table", "font", "package", "documentation", "option", "\"font size\"", "colour", "manual",
           "beamer", "section", "page layout", "math"]


def run(argv):
    """Wall and CPU seconds of one whole process, its exit code."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def p90(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(0.9 * len(ordered)))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--orvik-search",
                        default=os.path.join(os.path.dirname(__file__), "..", "build", "release", "bin", "orvik-search"))
    parser.add_argument("--work", default="/tmp/orvik-query-bench")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("folder")
    parser.add_argument("queries", nargs="*")
    args = parser.parse_args()
    folder = os.path.abspath(args.folder)
    queries = args.queries or QUERIES
    os.makedirs(os.path.join(args.work, "recoll"), exist_ok=True)
    db = os.path.join(args.work, "index.sqlite")
    conf = os.path.join(args.work, "recoll")
    with open(os.path.join(conf, "recoll.conf"), "w") as f:
        f.write(f"topdirs = {folder}\nindexstemminglanguages = \n")
    for argv in ([args.orvik_search, "index", "--db", db, folder], ["recollindex", "-c", conf]):
        if subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode not in (0, 1):
            sys.exit(f"indexing failed: {' '.join(argv)}")
    orvik = lambda q: [args.orvik_search, "query", "--db", db, "--limit", "20", q]
    recoll = lambda q: ["recollq", "-c", conf, "-n", "20", q]
    load = lambda: " ".join(open("/proc/loadavg").read().split()[:3])
    print(f"load before: {load()}")
    wall_ratios, cpu_ratios = [], []
    for q in queries:
        times = {"orvik": [], "recoll": []}
        for r in range(args.rounds):
            order = [("orvik", orvik), ("recoll", recoll)]
            for name, argv in order if r % 2 == 0 else reversed(order):
                wall, cpu, code = run(argv(q))
                if code not in (0, 1):
                    sys.exit(f"{name} failed on {q!r}: exit {code}")
                times[name].append((wall, cpu))
        for (ow, oc), (rw, rc) in zip(times["orvik"], times["recoll"]):
            wall_ratios.append(ow / rw)
            cpu_ratios.append(oc / rc if rc > 0 else 1.0)
        med = lambda name, i: statistics.median(t[i] for t in times[name])
        print(f"{q:24} orvik wall {1e3 * med('orvik', 0):6.1f} ms CPU {1e3 * med('orvik', 1):6.1f} ms   "
              f"recoll wall {1e3 * med('recoll', 0):6.1f} ms CPU {1e3 * med('recoll', 1):6.1f} ms")
    print(f"orvik/recoll wall: median {statistics.median(wall_ratios):.2f}x, p90 {p90(wall_ratios):.2f}x; "
          f"CPU: median {statistics.median(cpu_ratios):.2f}x, p90 {p90(cpu_ratios):.2f}x "
          f"({len(wall_ratios)} pairs)")
    print(f"load after: {load()}")


if __name__ == "__main__":
    main()
