#!/usr/bin/env python3
"""Writes einvoice/code_lists.cpp: the code lists the standard's BR-CL rules name, per syntax.

Usage: scripts/make-einvoice-code-lists.py [SHARED_EINVOICE_DIR]

The lists are read from the CEN validation artefacts (the XSLT of each syntax), where every BR-CL
rule tests a value against a space-separated list; run again when the artefacts move to a new
version. The output is committed, so the build needs neither the artefacts nor Python.
"""
import html
import os
import re
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def default_shared():
    folder = root
    while True:
        candidate = os.path.join(os.path.dirname(folder), "shared", "einvoice")
        if os.path.isdir(candidate) or os.path.dirname(folder) == folder:
            return candidate
        folder = os.path.dirname(folder)


shared = sys.argv[1] if len(sys.argv) > 1 else default_shared()
assert_re = re.compile(r'<svrl:failed-assert test="([^"]*)">\s*<xsl:attribute name="id">(BR-CL-\d\d)</xsl:attribute>')
rows = []
for syntax in ("ubl", "cii"):
    xslt = open(os.path.join(shared, "en16931", syntax, "xslt", f"EN16931-{syntax.upper()}-validation.xslt"),
                encoding="utf-8").read()
    seen = set()
    for test, rule in assert_re.findall(xslt):
        test = html.unescape(test)
        if rule == "BR-CL-24":
            lists = [" " + " ".join(re.findall(r"@mimeCode\s*=\s*'([^']*)'", test)) + " "]
        else:
            lists = re.findall(r"contains\(\s*'( [^']* )'", test)
        for index, codes in enumerate(lists):
            key = f"{syntax}:{rule}" + (f"/{index + 1}" if len(lists) > 1 else "")
            if key in seen:
                continue
            seen.add(key)
            rows.append((key, " " + " ".join(codes.split()) + " "))

out = ['// Made by scripts/make-einvoice-code-lists.py from the standard\'s validation artefacts: do not edit.',
       '#include "einvoice/code_lists.h"', '', 'namespace einvoice {', '', 'namespace {', '']
# Most lists are the same in both syntaxes: each distinct list is written once.
names = {}
for key, codes in rows:
    if codes in names:
        continue
    names[codes] = f"kCodes{len(names) + 1}"
    out.append(f"constexpr std::string_view {names[codes]} =")
    text = codes
    while text:
        out.append(f'    "{text[:100]}"')
        text = text[100:]
    out[-1] += ';'
out += ['', 'struct CodeList {', '    std::string_view key;', '    std::string_view codes;', '};', '',
        'constexpr CodeList kLists[] = {']
for key, codes in rows:
    out.append(f'    {{"{key}", {names[codes]}}},')
out += ['};', '', '}  // namespace', '',
        'std::string_view CodeListOf(std::string_view key) {',
        '    for (const CodeList &list : kLists)',
        '        if (list.key == key)',
        '            return list.codes;',
        '    return {};',
        '}', '', '}  // namespace einvoice', '']
target = os.path.join(root, "einvoice", "code_lists.cpp")
open(target, "w", encoding="utf-8").write("\n".join(out))
print(f"{len(rows)} lists -> {target}")
