#!/usr/bin/env python3
"""Writes the validators' verdicts on whole invoices as a fixture: the CEN validation XSLT on every
file, and XRechnung's Schematron (compiled to XSLT) on every file whose BT-24 names XRechnung.

Usage: scripts/make-einvoice-oracle.py [SHARED_EINVOICE_DIR]

The files: every example of the standard; the same examples named XRechnung 3.0 (BT-24 replaced,
"xr-ubl/…", "xr-cii/…"); and the invoices broken in one place of tests/data/einvoice/mutations.tsv
("mutated/…"). Saxon-HE (Debian libsaxonhe-java, default-jre-headless) runs each stylesheet once
over a folder of them. Writes tests/data/einvoice/oracle-verdicts.tsv: one line per file,
"name<TAB>fatal ids<TAB>warning ids", ids of both validators sorted and joined by commas. The einvoice
tests make the same files and compare our sets against it, so the oracle need not be installed
where the tests run.
"""
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "scripts"))
from einvoice_material import SAXON, mutated, named_xrechnung, mutation_rows, validator_verdicts  # noqa: E402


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
if not os.path.exists(SAXON):
    sys.exit("Saxon-HE is missing: apt-get install libsaxonhe-java default-jre-headless")
# name -> bytes
files = {}
for syntax in ("ubl", "cii"):
    examples = os.path.join(base, syntax, "examples")
    for name in sorted(os.listdir(examples)):
        data = open(os.path.join(examples, name), "rb").read()
        files[f"{syntax}/{name}"] = data
        files[f"xr-{syntax}/{name}"] = named_xrechnung(data)
for row in mutation_rows(os.path.join(root, "tests", "data", "einvoice", "mutations.tsv")):
    files[f"mutated/{row[0]}"] = mutated(row, base, os.path.join(root, "tests", "data", "einvoice"))

verdicts = validator_verdicts(files, shared)

target = os.path.join(root, "tests", "data", "einvoice", "oracle-verdicts.tsv")
with open(target, "w", encoding="utf-8") as f:
    for name in sorted(files, key=lambda n: (n.split("/")[0] != "ubl", n.split("/")[0] != "cii", n)):
        fatal, warning = verdicts[name]
        f.write(f"{name}\t{','.join(sorted(fatal))}\t{','.join(sorted(warning))}\n")
print(f"{len(files)} verdicts -> {target}")
