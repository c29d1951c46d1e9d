"""The invoices the e-invoice tests and the oracle share, made the same way on both sides
(tests/einvoice/einvoice_material.cpp does what this does): an example named XRechnung 3.0, and a
row of tests/data/einvoice/mutations.tsv applied to its base."""
import os
import re
import subprocess
import tempfile

XRECHNUNG_ID = "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"


def syntax_of(data):
    return "cii" if b"CrossIndustryInvoice" in data[:4096] else "ubl"


def named_xrechnung(data):
    """BT-24 replaced: UBL's text after the first "CustomizationID>", CII's after the first "ID>"
    behind "GuidelineSpecifiedDocumentContextParameter>", each up to the next "<"."""
    if syntax_of(data) == "cii":
        start = data.find(b"ID>", data.find(b"GuidelineSpecifiedDocumentContextParameter>")) + 3
    else:
        start = data.find(b"CustomizationID>") + 16
    end = data.find(b"<", start)
    return data[:start] + XRECHNUNG_ID.encode() + data[end:]


def mutation_rows(path):
    rows = []
    for line in open(path, encoding="utf-8").read().splitlines():
        if line and not line.startswith("#"):
            fields = line.split("\t")
            assert len(fields) >= 4 and len(fields) % 2 == 0, line
            rows.append(fields)
    return rows


def mutated(row, en16931, data_dir):
    """The row's base with each of its replacements made (first occurrence; "\\n" a line break)."""
    base = row[1]
    if base.startswith("ubl:"):
        path = os.path.join(en16931, "ubl", "examples", base[4:])
    elif base.startswith("data:"):
        path = os.path.join(data_dir, base[5:])
    else:
        path = os.path.join(en16931, "cii", "examples", base)
    text = open(path, encoding="utf-8").read()
    for old, new in zip(row[2::2], row[3::2]):
        old, new = old.replace("\\n", "\n"), new.replace("\\n", "\n")
        if old not in text:
            raise SystemExit(f"mutation {row[0]}: text not found in {base}: {old!r}")
        text = text.replace(old, new, 1)
    return text.encode("utf-8")


SAXON = "/usr/share/java/Saxon-HE.jar"


def validator_verdicts(files, shared):
    """The validators' failed assertions on each file (name -> bytes): name -> (fatal ids, other
    ids). The CEN XSLT judges every file, XRechnung's Schematron (compiled) every file whose BT-24
    names XRechnung; Saxon-HE runs each stylesheet once over a folder of them."""
    stylesheets = {
        ("cen", "ubl"): os.path.join(shared, "en16931", "ubl", "xslt", "EN16931-UBL-validation.xslt"),
        ("cen", "cii"): os.path.join(shared, "en16931", "cii", "xslt", "EN16931-CII-validation.xslt"),
        ("xr", "ubl"): os.path.join(shared, "xrechnung", "XRechnung-UBL-validation.xsl"),
        ("xr", "cii"): os.path.join(shared, "xrechnung", "XRechnung-CII-validation.xsl"),
    }
    verdicts = {name: (set(), set()) for name in files}
    with tempfile.TemporaryDirectory() as scratch:
        keys = {}
        for i, (name, data) in enumerate(sorted(files.items())):
            key = f"f{i:05d}.xml"
            keys[key] = name
            for validator in ("cen", "xr"):
                if validator == "xr" and b"urn:xeinkauf.de:kosit:xrechnung_" not in data:
                    continue
                folder = os.path.join(scratch, "in", validator, syntax_of(data))
                os.makedirs(folder, exist_ok=True)
                open(os.path.join(folder, key), "wb").write(data)
        for (validator, syntax), xslt in stylesheets.items():
            source = os.path.join(scratch, "in", validator, syntax)
            if not os.path.isdir(source):
                continue
            out = os.path.join(scratch, "out", validator, syntax)
            os.makedirs(out, exist_ok=True)
            subprocess.run(["java", "-jar", SAXON, f"-s:{source}", f"-xsl:{xslt}", f"-o:{out}"], check=True,
                           capture_output=True)
            for key in os.listdir(out):
                svrl = open(os.path.join(out, key), encoding="utf-8").read()
                fatal, other = verdicts[keys[key]]
                for tag in re.findall(r'<svrl:failed-assert\b[^>]*?>', svrl, re.S):
                    attrs = dict(re.findall(r'(\w+)="([^"]*)"', tag))
                    (fatal if attrs.get("flag") == "fatal" else other).add(attrs["id"])
    return verdicts
