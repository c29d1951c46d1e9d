# Writes the source pictures of the image-decoder oracle tests and wraps each in a PDF with
# img2pdf, which embeds JPEG files unchanged and PNG files as Flate data with PNG predictors.
# Usage: make_images.py <folder>
import os
import subprocess
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]
w, h = 37, 23  # odd sizes: rows of sub-byte samples end inside a byte


def picture(mode):
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 255) // (w - 1), (y * 255) // (h - 1), ((x * y) * 7) % 256)
    d = ImageDraw.Draw(im)
    d.ellipse((5, 3, 25, 19), fill=(250, 30, 60))
    return im.convert(mode) if mode != "RGB" else im


pictures = {
    "rgb.jpg": picture("RGB"),
    "gray.jpg": picture("L"),
    "rgb.png": picture("RGB"),
    "gray8.png": picture("L"),
    "pal8.png": picture("RGB").convert("P", palette=Image.ADAPTIVE, colors=200),
}
for bits, colors in ((1, 2), (2, 4), (4, 16)):
    pictures["pal%d.png" % bits] = picture("RGB").convert("P", palette=Image.ADAPTIVE, colors=colors)

for name, im in pictures.items():
    path = os.path.join(out, name)
    if name.endswith(".jpg"):
        im.save(path, quality=90)
    elif name.startswith("pal") and name != "pal8.png":
        im.save(path, bits=int(name[3]), optimize=False)
    else:
        im.save(path)
    subprocess.check_call([sys.executable, "-m", "img2pdf", path, "-o", path + ".pdf"])
