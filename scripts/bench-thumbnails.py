#!/usr/bin/env python3
"""CPU per thumbnail, Pelmora against evince-thumbnailer, both as whole processes.

Usage: scripts/bench-thumbnails.py [--pelmora PATH] [--size 256] [--count 200] FOLDER...
       scripts/bench-thumbnails.py --screen 40 [--cores 4] [--runs 5] [--size 256] FOLDER...

Takes the first COUNT PDF files found below the folders (sorted by path) and makes each one's
thumbnail with both programs in turn, alternating which goes first, so that a busy neighbour
weighs on both alike. CPU is user + system time of the child (wait4), not wall time. Prints the
totals, the median per file, the ratio, and the files only one of the two managed.

--screen N: the icon view's cold screen instead: a warm Pelmora server (bench/server_request
--screen, beside --pelmora) is asked for the thumbnails of the first N files at once, RUNS times,
each time under new names (nothing cached), pinned to the first CORES cores with taskset; prints
the wall time until the last thumbnail, the server's CPU meanwhile and its peak memory, with the
machine's load before and after.

--pelmora defaults to build/rel/bin/pelmora, the Release build that also holds the bench programs.
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile


def png_size(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
        if head[:8] != b"\x89PNG\r\n\x1a\n":
            return None
        return struct.unpack(">II", head[16:24])
    except OSError:
        return None


def run(argv):
    """Exit code and CPU seconds of one whole process."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage.ru_utime + usage.ru_stime


def screen(args, files):
    """One warm server, a screen of thumbnails at once, RUNS times."""
    client = os.path.join(os.path.dirname(os.path.abspath(args.pelmora)), "..", "bench", "server_request")
    cores = f"0-{args.cores - 1}"
    print(f"load before: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    command = ["taskset", "-c", cores, client, "--screen", str(args.screen), "--size", str(args.size),
               "--repeat", str(args.runs)] + files
    result = subprocess.run(command)
    print(f"{len(files)} files, cores {cores}; load after: {' '.join(open('/proc/loadavg').read().split()[:3])}")
    sys.exit(result.returncode)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pelmora", default=os.path.join(os.path.dirname(__file__), "..", "build", "rel", "bin", "pelmora"))
    parser.add_argument("--size", type=int, default=256)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--screen", type=int, default=0)
    parser.add_argument("--cores", type=int, default=4)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()

    files = []
    for folder in args.folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in names if n.lower().endswith(".pdf")]
    files = sorted(files)[: args.screen or args.count]
    if not files:
        sys.exit("no PDF files found")
    if args.screen:
        screen(args, files)
        return

    tools = {
        "pelmora": lambda f, o: [args.pelmora, "--thumbnail", "-s", str(args.size), f, o],
        "evince": lambda f, o: ["evince-thumbnailer", "-s", str(args.size), f, o],
    }
    cpu = {name: [] for name in tools}
    ok = {name: 0 for name in tools}
    only = []
    with tempfile.TemporaryDirectory() as out:
        for i, f in enumerate(files):
            order = list(tools) if i % 2 == 0 else list(reversed(tools))
            made = {}
            for name in order:
                target = os.path.join(out, f"{name}-{i}.png")
                code, seconds = run(tools[name](f, target))
                size = png_size(target)
                made[name] = code == 0 and size is not None and max(size) == args.size
                if made[name]:
                    cpu[name].append(seconds)
                    ok[name] += 1
            if made["pelmora"] != made["evince"]:
                only.append((f, "pelmora" if made["pelmora"] else "evince"))

    print(f"{len(files)} PDF files, thumbnails at {args.size} px, whole processes, CPU = user + system")
    for name in tools:
        values = cpu[name]
        if values:
            print(f"  {name:8} made {ok[name]:4}   total {sum(values):7.2f} s   mean {1000 * statistics.mean(values):7.1f} ms"
                  f"   median {1000 * statistics.median(values):7.1f} ms")
    if cpu["pelmora"] and cpu["evince"]:
        ratio = statistics.mean(cpu["pelmora"]) / statistics.mean(cpu["evince"])
        print(f"  pelmora / evince (mean CPU per made thumbnail): {ratio:.2f}")
    for f, who in only:
        print(f"  only {who}: {f}")


if __name__ == "__main__":
    main()
