#!/usr/bin/env python3
"""Runs a signature checker over the attack set that make_signature_attacks writes and counts what
matters: attacked signatures called valid, and files changed after signing reported without
changes. With --pdfsig, pdfsig's "Signature Validation" line (an NSS database holding the test
root) is compared with ours per signed field.

Usage: scripts/check-signature-attacks.py --maker build/rel/tests/make_signature_attacks \\
           --orvik-sign build/rel/bin/orvik-sign [--pdfsig] [--folder DIR]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--maker", required=True)
    parser.add_argument("--orvik-sign", required=True)
    parser.add_argument("--pdfsig", action="store_true")
    parser.add_argument("--folder")
    args = parser.parse_args()
    folder = args.folder or tempfile.mkdtemp(prefix="signature-attacks-")
    subprocess.run([args.maker, folder], check=True, stdout=subprocess.DEVNULL)
    # The trust folder's parents must be safe: the user's home, not the temporary folder.
    trust = tempfile.mkdtemp(prefix=".orvik-attack-trust-", dir=os.path.expanduser("~"))
    shutil.copy(os.path.join(folder, "wurzel.pem"), trust)
    os.chmod(os.path.join(trust, "wurzel.pem"), 0o600)
    nss = os.path.join(folder, "nss")
    if args.pdfsig and not os.path.isdir(nss):
        os.mkdir(nss)
        subprocess.run(["certutil", "-N", "-d", "sql:" + nss, "--empty-password"], check=True)
        subprocess.run(["certutil", "-A", "-d", "sql:" + nss, "-n", "wurzel", "-t", "CT,C,C", "-i",
                        os.path.join(folder, "wurzel.pem")], check=True)
    wrong_valid = unsaid = pdfsig_compared = pdfsig_disagree = cases = 0
    with open(os.path.join(folder, "attacks.tsv"), encoding="utf-8") as manifest:
        for line in manifest:
            if line.startswith("#"):
                continue
            name, cls, verdicts, changed, file_verdict = line.rstrip("\n").split("\t")
            expected = [v for v in verdicts.split(",") if v]
            path = os.path.join(folder, name + ".pdf")
            run = subprocess.run([args.orvik_sign, "check", "--json", "--trust", trust, path],
                                 capture_output=True, text=True)
            cases += 1
            report = json.loads(run.stdout.splitlines()[0]) if run.stdout.strip() else {"signatures": []}
            problems = []
            for i, s in enumerate(report["signatures"]):
                if s["valid"] and (i >= len(expected) or expected[i] != "gültig"):
                    problems.append("Signatur %d gültig" % (i + 1))
                if i == 0 and changed == "1" and s["changes"] == "keine":
                    problems.append("Änderungen: keine")
                    unsaid += 1
            if run.returncode == 0 and file_verdict != "gültig":
                problems.append("Datei gültig (Rückgabewert 0)")
            wrong_valid += any("gültig" in p for p in problems)
            if args.pdfsig:
                out = subprocess.run(["pdfsig", "-nssdir", "sql:" + nss, path], capture_output=True,
                                     text=True, errors="replace").stdout
                oracle = {}
                for block in out.split("Signature #")[1:]:
                    if "Signature Field Name: " not in block or "is not signed" in block:
                        continue
                    field = block.split("Signature Field Name: ")[1].split("\n")[0]
                    oracle[field] = "Signature Validation: Signature is Valid." in block
                for s in report["signatures"]:
                    if s["field"] in oracle and not s["digest"].startswith("ByteRange lässt"):
                        pdfsig_compared += 1
                        ours = s["digest"] == "stimmt" and s["signature"] == "gültig"
                        if ours != oracle[s["field"]]:
                            pdfsig_disagree += 1
                            problems.append("pdfsig: Signature Validation anders (%s)" % s["field"])
            print("%-45s %-22s %s" % (name, cls, "; ".join(problems) or "richtig"))
    print("%d Fälle: %d mit falschem „gültig“, %d geänderte Dateien mit „keine“" % (cases, wrong_valid, unsaid))
    if args.pdfsig:
        print("pdfsig: %d Signaturen verglichen, %d Abweichungen" % (pdfsig_compared, pdfsig_disagree))
    shutil.rmtree(trust)
    return 1 if wrong_valid or unsaid else 0


if __name__ == "__main__":
    sys.exit(main())
