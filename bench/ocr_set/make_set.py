#!/usr/bin/env python3
"""Makes a set of image-only scan PDFs with known German text, for measuring orvik-ocr.

Text: prose paragraphs of the German manual pages on this machine (sections 8, 5, 7 and 1, in that
order; the translators' notes and untranslated paragraphs left out), laid out by groff (-ms, A4, 11 pt Times, no hyphenation)
into one PDF whose pages are the set's pages of text. Each page's known text is pdftotext's text of
that laid-out page. Each page is printed to a grey picture by pdftoppm at 200 or 300 dpi and then
made worse by ImageMagick in one condition:

  clean    as printed
  noise    Gaussian noise
  blur     a blur of one pixel at 200 dpi
  turn     turned by 1-3 degrees either way
  jpeg60   stored as JPEG of quality 60
  all      noise, blur, turn and JPEG 60 together
  upside   upside down
  turn90   a quarter turn (clockwise at 200 dpi, anticlockwise at 300 dpi)
  blank    a noisy blank back with dust (no text)
  photo    photographed: in colour under uneven warm light, seen a little off square (a slight
           perspective), soft and with the sensor's noise, stored as JPEG of quality 90 (4:2:0)
           as a phone stores it; made after the rounds of the other conditions, so that their
           pages stay the same for a seed

and wrapped without change into a PDF by img2pdf (a JPEG stays the same JPEG), as a scanner's
software would. Every page of text is a different page of the laid-out text while the text lasts
(at least 30 pages; 62 on Debian 12 with the German manual pages).

Writes DIR/<condition>-<dpi>-<n>.pdf, .png or .jpg (the picture, for picture input) and .txt
(the known text; empty for a blank back),
and DIR/paragraphs.json, the text taken from the manual pages (read again on the next run). The same arguments make the same files (--seed).
"""
import argparse, concurrent.futures, json, os, random, re, subprocess, sys, tempfile

CONDITIONS = ["clean", "noise", "blur", "turn", "jpeg60", "all", "upside", "turn90"]
MIN_TEXT_PAGES = 30
SECTIONS = ["man8", "man5", "man7", "man1"]
# The system's Python carries img2pdf (an ocrmypdf dependency); another on PATH may not.
IMG2PDF_PYTHON = "/usr/bin/python3"
# Characters the laid-out text may hold: the fonts have them and a reader gives them back as such.
PLAIN = {"\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2212": "-",
         "\u201e": '"', "\u201c": '"', "\u201d": '"', "\u201a": "'", "\u2018": "'", "\u2019": "'",
         "\u00ab": '"', "\u00bb": '"', "\u00a0": " ", "\u2026": "..."}
ALLOWED = re.compile(r"^[A-Za-z0-9ÄÖÜäöüß .,;:!?()\[\]/'\"%&+=*<>@#-]+$")
# Untranslated paragraphs stand among the German ones: a paragraph is taken when German words
# outnumber English ones.
GERMAN = {"der", "die", "das", "und", "ist", "nicht", "mit", "den", "ein", "eine", "zu", "von", "wird", "sie", "auf"}
ENGLISH = {"the", "and", "of", "to", "is", "with", "this", "for", "be", "are", "that", "if"}
SKIP = re.compile(r"Übersetzung|übersetz|Lizenz|GNU|Fehlerberichte|E-Mail|Copyright|http", re.I)


def run(*args, **kw):
    return subprocess.run(list(args), check=True, **kw)


def german(text):
    lower = [w.lower() for w in text.split()]
    return sum(w in GERMAN for w in lower) >= 3 * sum(w in ENGLISH for w in lower) + 2


def german_paragraphs(cache):
    if os.path.exists(cache):
        with open(cache, encoding="utf-8") as f:
            return json.load(f)
    paragraphs, seen = [], set()
    for section in SECTIONS:
        folder = os.path.join("/usr/share/man/de", section)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            raw = subprocess.run(["man", "--nh", "--nj", "-l", "-Tutf8", os.path.join(folder, name)],
                                 capture_output=True, env=dict(os.environ, MANWIDTH="2000", LANG="C.UTF-8",
                                                               MAN_KEEP_FORMATTING="1")).stdout.decode("utf-8", "replace")
            raw = re.sub(".\x08", "", raw)
            for block in re.split(r"\n\s*\n", raw):
                text = " ".join(block.split())
                for a, b in PLAIN.items():
                    text = text.replace(a, b)
                words = text.split()
                # Prose only: long enough, mostly words of letters, nothing a font lacks.
                if len(words) < 25 or sum(w.isalpha() for w in words) < 0.8 * len(words):
                    continue
                if not ALLOWED.match(text) or SKIP.search(text) or text in seen:
                    continue
                seen.add(text)
                paragraphs.append(text)
    with open(cache, "w", encoding="utf-8") as f:
        json.dump(paragraphs, f, ensure_ascii=False)
    return paragraphs


def laid_out(paragraphs, pages, work):
    """groff's A4 pages of the paragraphs: the PDF's path and its full pages (at most pages)."""
    roff = [".nr PO 2.5c", ".nr LL 16c", ".nr PS 11", ".nr VS 14", ".nr HM 2.5c", ".nr FM 2.5c",
            ".ds CH", ".nh", ".ad l", ".lg 0"]
    # About 4000 characters fill a page: take a little more than the pages need, the last page dropped.
    wanted = (pages + 2) * 4500
    total = 0
    for text in paragraphs:
        roff += [".LP", "\\&" + text.replace("\\", "\\e")]
        total += len(text)
        if total > wanted:
            break
    source = os.path.join(work, "text.ms")
    with open(source, "w", encoding="utf-8") as f:
        f.write("\n".join(roff) + "\n")
    pdf = os.path.join(work, "text.pdf")
    with open(pdf, "wb") as out:
        run("groff", "-k", "-Kutf8", "-ms", "-Tpdf", "-dpaper=a4", "-P-pa4", source, stdout=out)
    count = int(re.search(r"Pages:\s+(\d+)", run("pdfinfo", pdf, capture_output=True, text=True).stdout).group(1))
    if count - 1 < MIN_TEXT_PAGES:
        sys.exit("zu wenig deutscher Text: %d Seiten" % (count - 1))
    return pdf, min(pages, count - 1)


def page_text(pdf, page):
    text = run("pdftotext", "-enc", "UTF-8", "-f", str(page), "-l", str(page), pdf, "-",
               capture_output=True).stdout.decode("utf-8")
    return text.replace("\f", "").strip()


def make_page(pdf, page, dpi, condition, seed, base, work):
    plain = os.path.join(work, "plain")
    if page:
        run("pdftoppm", "-r", str(dpi), "-gray", "-png", "-f", str(page), "-l", str(page), "-singlefile", pdf, plain)
    else:
        w, h = round(8.27 * dpi), round(11.69 * dpi)
        run("convert", "-size", f"{w}x{h}", "xc:gray(97%)", "-colorspace", "Gray", "-depth", "8", plain + ".png")
    plain += ".png"
    rnd = random.Random(seed)
    ops = ["-seed", str(seed)]
    if condition in ("noise", "all", "blank"):
        ops += ["-attenuate", "0.6", "+noise", "Gaussian"]
    if condition == "blank":
        w, h = map(int, run("identify", "-format", "%w %h", plain, capture_output=True, text=True).stdout.split())
        ops += ["-fill", "black"]
        for _ in range(60):
            ops += ["-draw", f"point {rnd.randrange(w)},{rnd.randrange(h)}"]
    if condition in ("blur", "all"):
        ops += ["-blur", "0x%.1f" % (dpi / 200.0)]
    if condition in ("turn", "all"):
        angle = rnd.choice([-1, 1]) * rnd.uniform(1.0, 3.0)
        ops += ["-background", "white", "-rotate", "%.2f" % angle, "-gravity", "center", "-extent",
                "%dx%d" % (round(8.27 * dpi), round(11.69 * dpi))]
    if condition == "photo":
        w, h = round(8.27 * dpi), round(11.69 * dpi)
        corner = lambda: round(rnd.uniform(0.003, 0.02) * w)
        ops += ["-virtual-pixel", "white", "-distort", "Perspective",
                f"0,0 {corner()},{corner()}  {w},0 {w - corner()},{corner()}  "
                f"0,{h} {corner()},{h - corner()}  {w},{h} {w - corner()},{h - corner()}",
                "-colorspace", "sRGB", "-type", "TrueColor",
                "(", "-size", f"{w}x{h}", "-define", "gradient:angle=%d" % rnd.choice([45, 135, 225, 315]),
                "gradient:rgb(255,248,232)-rgb(%d,%d,%d)" % tuple(rnd.randint(150, 190) - d for d in (0, 10, 30)), ")",
                "-compose", "Multiply", "-composite", "-blur", "0x%.1f" % (0.8 * dpi / 200.0),
                "-attenuate", "0.25", "+noise", "Gaussian", "-sampling-factor", "2x2"]
    if condition == "upside":
        ops += ["-rotate", "180"]
    if condition == "turn90":
        ops += ["-rotate", "90" if dpi == 200 else "-90"]
    jpeg = condition in ("jpeg60", "all", "photo")
    picture = base + (".jpg" if jpeg else ".png")
    colour = ["-quality", "90"] if condition == "photo" else ["-colorspace", "Gray", "-depth", "8"] + (["-quality", "60"] if jpeg else [])
    run("convert", plain, *ops, "+repage", "-units", "PixelsPerInch", "-density", str(dpi), *colour,
        picture)
    os.remove(plain)
    run(IMG2PDF_PYTHON, "-c", "import img2pdf, sys; open(sys.argv[2], 'wb').write(img2pdf.convert(sys.argv[1]))",
        picture, base + ".pdf")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir", help="the folder the set is written to")
    parser.add_argument("--rounds", type=int, default=4,
                        help="pages per condition and resolution (default 4: 64 pages of text, 8 blank backs)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the turns, noise and dust (default 1)")
    parser.add_argument("--jobs", type=int, default=3, help="pages made at once (default 3)")
    a = parser.parse_args()
    os.makedirs(a.dir, exist_ok=True)
    texts = a.rounds * len(CONDITIONS) * 2
    with tempfile.TemporaryDirectory() as work:
        paragraphs = [p for p in german_paragraphs(os.path.join(a.dir, "paragraphs.json")) if german(p)]
        pdf, distinct = laid_out(paragraphs, texts, work)
        # Round by round, every condition at both resolutions: a set cut short still has them all.
        pages, n, page = [], 0, 0
        for i in range(a.rounds):
            for condition in CONDITIONS + ["blank"]:
                for dpi in (200, 300):
                    # When the text runs short, later rounds take its pages again in other conditions.
                    source = 0 if condition == "blank" else page % distinct + 1
                    page += condition != "blank"
                    pages.append((source, dpi, condition, a.seed * 1000003 + n,
                                  os.path.join(a.dir, f"{condition}-{dpi}-{i + 1}")))
                    n += 1
        for i in range(a.rounds):
            for dpi in (200, 300):
                pages.append((page % distinct + 1, dpi, "photo", a.seed * 1000003 + n,
                              os.path.join(a.dir, f"photo-{dpi}-{i + 1}")))
                page += 1
                n += 1

        def make(job):
            source, dpi, condition, seed, base = job
            if os.path.exists(base + ".txt"):
                return  # written last: the page is whole
            folder = os.path.join(work, os.path.basename(base))
            os.makedirs(folder)
            make_page(pdf, source, dpi, condition, seed, base, folder)
            text = page_text(pdf, source) if source else ""
            with open(base + ".txt", "w", encoding="utf-8") as f:
                f.write(text + ("\n" if text else ""))

        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            list(pool.map(make, pages))
    print(n, "Seiten in", a.dir, "(%d mit Text, %d verschiedene)" % (page, distinct))


if __name__ == "__main__":
    main()
