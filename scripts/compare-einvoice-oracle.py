#!/usr/bin/env python3
"""Compares orvik-einvoice's fatal rule sets with the validators' on any invoices.

Usage: scripts/compare-einvoice-oracle.py [--unit] [--orvik BIN] PATH...

PATH: XML files or folders of them (searched recursively). With --unit, each PATH is a file or
folder of the standard's unit tests instead, and every test case's invoice fragment counts as a
file. The CEN validation XSLT judges every file, XRechnung's Schematron (compiled) every file whose
BT-24 names XRechnung; Saxon-HE runs each stylesheet once over a folder. Compared: the business
rules (BR-*) both sides build, without the ones orvik-einvoice leaves out by name (see README).
Prints each file whose sets differ, then the share of files that agree and how many were refused.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "scripts"))
from einvoice_material import validator_verdicts  # noqa: E402
args = sys.argv[1:]
unit = "--unit" in args
args = [a for a in args if a != "--unit"]
orvik = os.path.join(root, "build", "rel", "bin", "orvik-einvoice")
if "--orvik" in args:
    i = args.index("--orvik")
    orvik = args[i + 1]
    del args[i:i + 2]
if not args:
    sys.exit(__doc__)

shared = os.path.join(os.path.dirname(root), "shared", "einvoice")
while not os.path.isdir(shared) and os.path.dirname(shared) != "/":
    shared = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(shared))), "shared", "einvoice")
LEFT_OUT = re.compile(r"^(BR-CO-25|BR-DE-TMP-32|BR-DEX-\d+)$")


def compared(rule):
    return rule.startswith("BR-") and not LEFT_OUT.match(rule)


def unit_cases(path):
    """The fragments of one unit test file, as tests/einvoice/standard_unit_tests_test.cpp reads them."""
    text = open(path, encoding="utf-8").read()
    cases = []
    for match in re.finditer(r"<test[ >]", text):
        body_start = text.find(">", match.start()) + 1
        end = text.find("</test>", body_start)
        body = text[body_start:end]
        at = body.find("</assert>") + 9
        while True:
            at = body.find("<", at)
            if at < 0 or not body.startswith("<!--", at):
                break
            at = body.find("-->", at) + 3
        if at >= 0:
            cases.append(body[at:].encode("utf-8"))
    return cases


files = {}
for path in args:
    walk = [path] if os.path.isfile(path) else [os.path.join(d, f) for d, _, fs in os.walk(path) for f in sorted(fs)]
    for file in sorted(walk):
        if not file.lower().endswith(".xml"):
            continue
        if unit:
            for n, fragment in enumerate(unit_cases(file), 1):
                files[f"{file}#{n}"] = fragment
        else:
            files[file] = open(file, "rb").read()

verdicts = validator_verdicts(files, shared)
theirs = {name: {rule for rule in fatal if compared(rule)} for name, (fatal, _) in verdicts.items()}
ours = {}
refused = []
with tempfile.TemporaryDirectory() as scratch:
    keys = {}
    for i, (name, data) in enumerate(sorted(files.items())):
        key = f"f{i:05d}.xml"
        keys[key] = name
        open(os.path.join(scratch, key), "wb").write(data)
    batch = sorted(keys)
    for start in range(0, len(batch), 200):
        part = batch[start:start + 200]
        result = subprocess.run([orvik, "check", "--json"] + [os.path.join(scratch, k) for k in part],
                                capture_output=True, text=True)
        for line in result.stdout.splitlines():
            obj = json.loads(line)
            name = keys[os.path.basename(obj["file"])]
            if "error" in obj:
                refused.append((name, obj["error"]))
                continue
            ours[name] = {r["id"] for r in obj["rules"] if r["flag"] == "fatal" and compared(r["id"])}

agree = 0
for name in sorted(files):
    if name not in ours:
        continue
    if ours[name] == theirs[name]:
        agree += 1
    else:
        print(f"{name}: ours {','.join(sorted(ours[name] - theirs[name])) or '-'} more, "
              f"{','.join(sorted(theirs[name] - ours[name])) or '-'} fewer")
for name, reason in refused:
    print(f"{name}: refused: {reason}")
print(f"{agree} of {len(files)} files agree ({100.0 * agree / max(1, len(files)):.1f} %), {len(refused)} refused")
