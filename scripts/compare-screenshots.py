#!/usr/bin/python3
"""Compares the screenshots of two runs of the Xvfb tests, file by file.

Usage: scripts/compare-screenshots.py BEFORE_DIR AFTER_DIR [--threshold N]

For every PNG both folders hold: the same, or how many pixels differ (by more than the threshold
in any channel, 0..255) and the box that holds them, so that a change can be looked at where it
is. Files only one folder holds are listed too. Exit status 1 when any shared file differs.
"""
import argparse
import pathlib
import sys

from PIL import Image, ImageChops


def differing(before, after, threshold):
    if before.size != after.size:
        return None, None
    diff = ImageChops.difference(before.convert("RGB"), after.convert("RGB"))
    mask = diff.convert("L").point(lambda v: 255 if v > threshold else 0)
    box = mask.getbbox()
    count = sum(1 for v in mask.getdata() if v) if box else 0
    return count, box


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before", type=pathlib.Path)
    parser.add_argument("after", type=pathlib.Path)
    parser.add_argument("--threshold", type=int, default=24)
    args = parser.parse_args()
    before = {p.name for p in args.before.glob("*.png")}
    after = {p.name for p in args.after.glob("*.png")}
    changed = False
    for name in sorted(before | after):
        if name not in after:
            print(f"{name}: only before")
            continue
        if name not in before:
            print(f"{name}: only after")
            continue
        a, b = Image.open(args.before / name), Image.open(args.after / name)
        count, box = differing(a, b, args.threshold)
        if count is None:
            print(f"{name}: size {a.size} -> {b.size}")
            changed = True
        elif count == 0:
            print(f"{name}: same")
        else:
            print(f"{name}: {count} pixels differ, in {box}")
            changed = True
    return 1 if changed else 0


if __name__ == "__main__":
    sys.exit(main())
