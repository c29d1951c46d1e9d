"""The invoices the e-invoice tests and the oracle share, made the same way on both sides
(tests/einvoice/einvoice_material.cpp does what this does): an example named XRechnung 3.0, and a
row of tests/data/einvoice/mutations.tsv applied to its base."""
import os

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
