#!/usr/bin/python3
"""Lists the places where the project's own texts name a PDF software maker or product.

The project's documents (Markdown) and the comments of its code say what a format calls a thing
("the Japan1 character collection", "the APP14 marker", "the document-signing usages"), not who
made it. Identifiers a format requires stay: words joined to others ("Adobe-Japan1",
"Adobe.PubSec", "ISOAdobe", "ns.adobe.com"), text in backticks or quotes, and the code itself
outside its comments (PDF strings such as "/Registry (Adobe)").

Usage: scripts/check-maker-names.py [ROOT]   exit 0 when nothing is found, 1 with the places
"""
import os
import re
import subprocess
import sys

MAKERS = ["Adobe", "Acrobat", "Microsoft", "Foxit", "Nitro", "PDF-XChange", "Bluebeam", "Nuance",
          "Kofax", "ABBYY"]
# A maker's name standing as a word of its own: not part of an identifier joined by - . _ / : or
# letters and digits.
WORD = re.compile(r"(?<![\w.\-/:])(" + "|".join(re.escape(m) for m in MAKERS) + r")(?:'s)?(?![\w\-.]\w|[\w/:])",
                  re.IGNORECASE)
QUOTED = re.compile(r"`[^`]*`|\"[^\"]*\"")

CODE_EXTENSIONS = {".cpp", ".h", ".hpp", ".c", ".py", ".sh", ".cmake", ".sql"}
HASH_COMMENTS = {".py", ".sh", ".cmake", ""}


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        return [f for f in out.decode("utf-8", "replace").split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        found = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return found


def comment_of(line, ext):
    """The comment part of a line of code, or None."""
    if ext in HASH_COMMENTS or os.path.basename(ext) == "CMakeLists.txt":
        at = line.find("#")
        return line[at + 1:] if at >= 0 else None
    if ext == ".sql":
        at = line.find("--")
        return line[at + 2:] if at >= 0 else None
    at = line.find("//")
    if at >= 0:
        return line[at + 2:]
    stripped = line.lstrip()
    if stripped.startswith("/*") or stripped.startswith("*"):
        return stripped.lstrip("/*")
    return None


def places(root):
    for name in tracked_files(root):
        base = os.path.basename(name)
        ext = os.path.splitext(name)[1]
        markdown = ext == ".md"
        if not markdown and ext not in CODE_EXTENSIONS and base != "CMakeLists.txt":
            continue
        if base == "check-maker-names.py":
            continue
        try:
            with open(os.path.join(root, name), encoding="utf-8") as f:
                lines = f.readlines()
        except (OSError, UnicodeDecodeError):
            continue
        for number, line in enumerate(lines, 1):
            text = line if markdown else comment_of(line, "CMakeLists.txt" if base == "CMakeLists.txt" else ext)
            if text is None:
                continue
            text = QUOTED.sub("", text)
            match = WORD.search(text)
            if match:
                yield f"{name}:{number}: names {match.group(1)}: {line.strip()[:140]}"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(places(root))
    for place in found:
        print(place)
    if found:
        print("Say what the format calls it (the character collection, the APP14 marker, the "
              "document-signing usages) instead of who made it.", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
