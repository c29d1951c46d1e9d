#!/usr/bin/env python3
"""Counts the methods and fields each class declares in the given headers, from clang's syntax tree.

Counted: every method the class itself declares (constructors, destructor, operators, signals and
slots included; inline ones too), and its data members. Not counted: what Q_OBJECT declares, and
what the compiler makes. Usage:
  scripts/count-class-members.py [--build build/asan] [--over N] [--jobs 4] HEADER_OR_FOLDER...
Prints "methods fields Class header" per class, largest first; with --over N, exits 1 when a class
has more than N methods.
"""
import argparse
import concurrent.futures
import json
import pathlib
import shlex
import subprocess
import sys


def compile_flags(build, repo):
    """The include paths and defines of the explorer library's compile command."""
    commands = json.loads((build / "compile_commands.json").read_text())
    for entry in commands:
        if "/explorer/" in entry["file"] and entry["file"].endswith(".cpp"):
            args = shlex.split(entry["command"])
            keep = []
            for i, a in enumerate(args):
                if a.startswith(("-I", "-D", "-std=")):
                    keep.append(a)
                elif a == "-isystem":
                    keep += [a, args[i + 1]]
            return keep
    sys.exit("no explorer compile command in " + str(build))


def walk(node, header, counts, scope):
    kind = node.get("kind")
    if kind == "CXXRecordDecl" and node.get("completeDefinition") and node.get("name"):
        loc = node.get("loc", {})
        name = "::".join(scope + [node["name"]])
        methods = fields = 0
        for child in node.get("inner", []):
            ck = child.get("kind", "")
            if child.get("isImplicit"):
                continue
            cloc = child.get("loc", {})
            if "expansionLoc" in cloc or "spellingLoc" in cloc:
                continue  # Q_OBJECT and other macros
            if ck in ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl"):
                methods += 1
            elif ck == "FunctionTemplateDecl":
                methods += 1
            elif ck == "FieldDecl":
                fields += 1
        if methods or fields:
            counts[name] = (methods, fields, header)
        for child in node.get("inner", []):
            walk(child, header, counts, scope + [node["name"]])
        return
    if kind == "NamespaceDecl":
        for child in node.get("inner", []):
            walk(child, header, counts, scope + [node.get("name", "")])
        return
    if kind == "TranslationUnitDecl":
        for child in node.get("inner", []):
            walk(child, header, counts, scope)


def count(header, flags, repo):
    cmd = ["clang++", "-x", "c++", "-fsyntax-only", "-Xclang", "-ast-dump=json", str(header)] + flags
    out = subprocess.run(cmd, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"clang failed on {header}:\n{out.stderr[:2000]}")
    tree = json.loads(out.stdout)
    counts = {}
    # Only the records whose definition is in this header: clang gives a file name on the first
    # node of each file; track it across siblings.
    current = None
    for child in tree.get("inner", []):
        f = child.get("loc", {}).get("file")
        if f:
            current = f
        if current and pathlib.Path(current).resolve() == header.resolve():
            walk({"kind": "TranslationUnitDecl", "inner": [child]}, header, counts, [])
    return counts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/asan")
    ap.add_argument("--over", type=int)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("paths", nargs="+")
    a = ap.parse_args()
    repo = pathlib.Path(__file__).resolve().parent.parent
    flags = compile_flags(pathlib.Path(a.build), repo)
    headers = []
    for p in map(pathlib.Path, a.paths):
        headers += sorted(p.rglob("*.h")) if p.is_dir() else [p]
    rows = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for part in pool.map(lambda h: count(h, flags, repo), headers):
            rows.update(part)
    bad = 0
    for name, (m, f, h) in sorted(rows.items(), key=lambda r: -r[1][0]):
        print(f"{m:4d} {f:4d} {name} {h}")
        if a.over is not None and m > a.over:
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
