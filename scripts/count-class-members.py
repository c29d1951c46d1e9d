#!/usr/bin/env python3
"""Counts the methods and fields each class declares in the given headers, from clang's syntax tree.

Counted: every method the class itself declares (constructors, destructor, operators, signals and
slots included; inline ones too), and its data members. Not counted: what Q_OBJECT declares, and
what the compiler makes. Usage:
  scripts/count-class-members.py [--build build/asan] [--over N] [--jobs 2] HEADER_OR_FOLDER...
Prints "methods fields Class header" per class, largest first; with --over N, exits 1 when a class
has more than N methods. Each class is dumped on its own (clang's dump filter), so memory stays
small whatever the header includes.
"""
import argparse
import concurrent.futures
import json
import pathlib
import re
import shlex
import subprocess
import sys

METHOD_KINDS = ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl",
                "FunctionTemplateDecl")
# A class or struct defined in the header: its name before a base list or its opening brace.
DEFINITION = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{",
                        re.M)


def compile_flags(build, repo):
    """The include paths and defines of one of the explorer library's compile commands."""
    for entry in json.loads((build / "compile_commands.json").read_text()):
        # Relative to the checkout: a checkout in a folder named "explorer" is no match by itself.
        source = pathlib.Path(entry["directory"], entry["file"]).resolve()
        if (source.is_relative_to(repo) and source.relative_to(repo).parts[0] == "explorer"
                and source.suffix == ".cpp"):
            args = shlex.split(entry["command"])
            keep = []
            for i, a in enumerate(args):
                if a.startswith(("-I", "-D", "-std=")):
                    keep.append(a)
                elif a == "-isystem":
                    keep += [a, args[i + 1]]
            return keep
    sys.exit("no explorer compile command in " + str(build))


def members(header, name, flags):
    """(qualified name, methods, fields) of each definition of a class called name in header."""
    cmd = ["clang++", "-x", "c++", "-fsyntax-only", "-Xclang", "-ast-dump", "-Xclang",
           "-ast-dump-filter=" + name, "-fno-color-diagnostics", str(header)] + flags
    out = subprocess.run(cmd, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"clang failed on {header}:\n{out.stderr[:2000]}")
    found = []
    for block in out.stdout.split("Dumping ")[1:]:
        qualified, _, tree = block.partition(":\n")
        if not qualified.split("::")[-1] == name:
            continue
        lines = tree.splitlines()
        if not lines or not lines[0].startswith("CXXRecordDecl") or " definition" not in lines[0]:
            continue
        if str(header.name) not in lines[0] and "line:" not in lines[0]:
            continue
        methods = fields = 0
        for line in lines[1:]:
            m = re.match(r"^[|`]-(\w+) ", line)  # the record's direct children only
            if not m:
                continue
            kind = m.group(1)
            if " implicit " in line or "<scratch space>" in line or "<<invalid sloc>>" in line:
                continue
            if "Q_OBJECT" in line or "col:5, " in line and kind in METHOD_KINDS and "qt_" in line:
                continue
            if kind in METHOD_KINDS:
                if re.search(r" (metaObject|qt_metacast|qt_metacall|qt_static_metacall|tr|trUtf8) ", line):
                    continue
                methods += 1
            elif kind == "FieldDecl":
                fields += 1
        found.append((qualified, methods, fields))
    return found


def count(header, flags):
    names = sorted(set(DEFINITION.findall(header.read_text(errors="replace"))))
    rows = {}
    for name in names:
        for qualified, m, f in members(header, name, flags):
            if m or f:
                rows[qualified] = (m, f, str(header))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/asan")
    ap.add_argument("--over", type=int)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    repo = pathlib.Path(__file__).resolve().parent.parent
    flags = compile_flags(pathlib.Path(a.build), repo)
    headers = []
    for p in map(pathlib.Path, a.paths):
        headers += sorted(p.rglob("*.h")) if p.is_dir() else [p]
    rows = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for part in pool.map(lambda h: count(h, flags), headers):
            rows.update(part)
    over = 0
    for name, (m, f, h) in sorted(rows.items(), key=lambda r: (-r[1][0], r[0])):
        print(f"{m:4d} {f:4d} {name} {h}")
        over += a.over is not None and m > a.over
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
