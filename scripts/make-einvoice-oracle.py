#!/usr/bin/env python3
"""Writes the CEN validation artefacts' verdicts on the whole example invoices as a fixture.

Usage: scripts/make-einvoice-oracle.py [SHARED_EINVOICE_DIR]

Runs the standard's XSLT (Saxon-HE, Debian libsaxonhe-java and default-jre-headless) over every
example, one run each, and over the CII examples broken in one place each
(tests/data/einvoice/mutations.tsv), and writes tests/data/einvoice/oracle-verdicts.tsv: one line per
file, "syntax/file<TAB>fatal ids<TAB>warning ids", ids sorted and joined by commas. The einvoice
tests compare our fatal set against it, so the oracle need not be installed where the tests run.
"""
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def default_shared():
    # ../shared/einvoice beside the project, also seen from a worktree one level further down.
    folder = root
    while True:
        candidate = os.path.join(os.path.dirname(folder), "shared", "einvoice")
        if os.path.isdir(candidate) or os.path.dirname(folder) == folder:
            return candidate
        folder = os.path.dirname(folder)


shared = sys.argv[1] if len(sys.argv) > 1 else default_shared()
base = os.path.join(shared, "en16931")
saxon = "/usr/share/java/Saxon-HE.jar"
if not os.path.exists(saxon):
    sys.exit("Saxon-HE is missing: apt-get install libsaxonhe-java default-jre-headless")

assert_re = re.compile(r'<svrl:failed-assert\b[^>]*?>', re.S)
attr_re = re.compile(r'(\w+)="([^"]*)"')
rows = []


def verdict(syntax, path):
    xslt = os.path.join(base, syntax, "xslt", f"EN16931-{syntax.upper()}-validation.xslt")
    svrl = subprocess.run(["java", "-jar", saxon, f"-s:{path}", f"-xsl:{xslt}"],
                          check=True, capture_output=True, text=True).stdout
    fatal, warning = set(), set()
    for tag in assert_re.findall(svrl):
        attrs = dict(attr_re.findall(tag))
        (fatal if attrs.get("flag") == "fatal" else warning).add(attrs["id"])
    return f"{','.join(sorted(fatal))}\t{','.join(sorted(warning))}"


for syntax in ("ubl", "cii"):
    examples = os.path.join(base, syntax, "examples")
    for name in sorted(os.listdir(examples)):
        rows.append(f"{syntax}/{name}\t{verdict(syntax, os.path.join(examples, name))}")

# The examples broken in one place each (tests/data/einvoice/mutations.tsv).
mutations = os.path.join(root, "tests", "data", "einvoice", "mutations.tsv")
with tempfile.TemporaryDirectory() as scratch:
    for line in open(mutations, encoding="utf-8").read().splitlines():
        if not line or line.startswith("#"):
            continue
        name, example, old, new = line.split("\t")
        text = open(os.path.join(base, "cii", "examples", example), encoding="utf-8").read()
        if old not in text:
            sys.exit(f"mutation {name}: text not found in {example}")
        path = os.path.join(scratch, name + ".xml")
        open(path, "w", encoding="utf-8").write(text.replace(old, new, 1))
        rows.append(f"cii-mutated/{name}\t{verdict('cii', path)}")

target = os.path.join(root, "tests", "data", "einvoice", "oracle-verdicts.tsv")
os.makedirs(os.path.dirname(target), exist_ok=True)
with open(target, "w", encoding="utf-8") as f:
    f.write("\n".join(rows) + "\n")
print(f"{len(rows)} verdicts -> {target}")
