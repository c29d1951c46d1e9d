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
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "scripts"))
from einvoice_material import (XRECHNUNG_ID, mutated, named_xrechnung, mutation_rows,  # noqa: E402
                               syntax_of)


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
stylesheets = {
    ("cen", "ubl"): os.path.join(base, "ubl", "xslt", "EN16931-UBL-validation.xslt"),
    ("cen", "cii"): os.path.join(base, "cii", "xslt", "EN16931-CII-validation.xslt"),
    ("xr", "ubl"): os.path.join(shared, "xrechnung", "XRechnung-UBL-validation.xsl"),
    ("xr", "cii"): os.path.join(shared, "xrechnung", "XRechnung-CII-validation.xsl"),
}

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

assert_re = re.compile(r'<svrl:failed-assert\b[^>]*?>', re.S)
attr_re = re.compile(r'(\w+)="([^"]*)"')
verdicts = {name: (set(), set()) for name in files}
with tempfile.TemporaryDirectory() as scratch:
    keys = {}
    for i, (name, data) in enumerate(sorted(files.items())):
        key = f"f{i:04d}.xml"
        keys[key] = name
        syntax = syntax_of(data)
        for validator in ("cen", "xr"):
            if validator == "xr" and XRECHNUNG_ID.encode() not in data:
                continue
            folder = os.path.join(scratch, "in", validator, syntax)
            os.makedirs(folder, exist_ok=True)
            open(os.path.join(folder, key), "wb").write(data)
    for (validator, syntax), xslt in stylesheets.items():
        source = os.path.join(scratch, "in", validator, syntax)
        if not os.path.isdir(source):
            continue
        out = os.path.join(scratch, "out", validator, syntax)
        os.makedirs(out, exist_ok=True)
        subprocess.run(["java", "-jar", saxon, f"-s:{source}", f"-xsl:{xslt}", f"-o:{out}"], check=True,
                       capture_output=True)
        for key in os.listdir(out):
            svrl = open(os.path.join(out, key), encoding="utf-8").read()
            fatal, warning = verdicts[keys[key]]
            for tag in assert_re.findall(svrl):
                attrs = dict(attr_re.findall(tag))
                (fatal if attrs.get("flag") == "fatal" else warning).add(attrs["id"])

target = os.path.join(root, "tests", "data", "einvoice", "oracle-verdicts.tsv")
with open(target, "w", encoding="utf-8") as f:
    for name in sorted(files, key=lambda n: (n.split("/")[0] != "ubl", n.split("/")[0] != "cii", n)):
        fatal, warning = verdicts[name]
        f.write(f"{name}\t{','.join(sorted(fatal))}\t{','.join(sorted(warning))}\n")
print(f"{len(files)} verdicts -> {target}")
