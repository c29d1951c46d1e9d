#!/usr/bin/env bash
# Makes the demo document folders that ./run.sh shows: PDFs of several kinds, pictures, text and RTF
# files, and sub-folders, in three document folders beside each other.
# Usage: scripts/make-demo-folder.sh FOLDER
set -euo pipefail
root=${1:?usage: make-demo-folder.sh FOLDER}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root"/{Rechnungen,Briefe,Bilder}
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
/usr/bin/python3 "$here/tests/pdf_corpus/make_corpus.py" "$corpus" >/dev/null

cp "$corpus/reportlab_truetype.pdf" "$root/Rechnungen/Rechnung 2026-117 Müller & Söhne.pdf"
cp "$corpus/gs_text_embedded.pdf" "$root/Rechnungen/Rechnungseingang.pdf"
cp "$corpus/qpdf_aes_128.pdf" "$root/Rechnungen/Verschlüsselt (AES).pdf"
# One that needs its user password ("demo"), to try the password question.
qpdf --encrypt demo demo-owner 256 -- "$corpus/reportlab_truetype.pdf" "$root/Rechnungen/Vertraulich (Kennwort demo).pdf"
mkdir -p "$root/Rechnungen/Archiv 2025"
cp "$corpus/groff_man.pdf" "$root/Rechnungen/Archiv 2025/Handbuch.pdf"
cp "$corpus/qpdf_rotate_90.pdf" "$root/Rechnungen/Archiv 2025/Quer gedreht.pdf"
cp "$corpus/gs_type3.pdf" "$root/Briefe/Type-3-Schriften.pdf"
cp "$corpus/gs_forms_annots.pdf" "$root/Briefe/Formulare und Links.pdf"
cp "$corpus/tiff2pdf_ccitt_g4.pdf" "$root/Briefe/Fax-Eingang.pdf"
cp "$corpus/img2pdf_jpeg_rgb.pdf" "$root/Bilder/Foto als PDF.pdf"

/usr/bin/python3 - "$root" <<'PY'
import sys
from PIL import Image, ImageDraw
root = sys.argv[1]
img = Image.new("RGB", (800, 600), (240, 244, 250))
d = ImageDraw.Draw(img)
for i in range(12):
    d.rectangle((i * 66, 400 - i * 25, i * 66 + 60, 560), fill=(40 + i * 15, 120, 220 - i * 12))
d.ellipse((520, 60, 740, 280), fill=(250, 190, 40))
img.save(f"{root}/Bilder/Diagramm.png")
img.save(f"{root}/Bilder/Diagramm.jpg", quality=88)
img.rotate(90, expand=True).save(f"{root}/Bilder/Hochformat.png")
PY

printf 'Notiz vom Montag\n\nBitte die Rechnung 2026-117 prüfen und an Frau Müller weiterleiten.\n' \
  > "$root/Briefe/Notiz (UTF-8).txt"
printf 'Gr\xfc\xdfe aus K\xf6ln \x96 eine alte Datei in Windows-1252.\r\n' > "$root/Briefe/Alte Notiz (ANSI).txt"
if command -v pandoc >/dev/null; then
  printf '# Brief an Müller & Söhne\n\nSehr geehrte Damen und Herren,\n\nanbei die **Rechnung** mit *Anlagen*.\n\n| Posten | Betrag |\n|---|---|\n| Beratung | 120,00 € |\n| Reise | 45,50 € |\n' \
    | pandoc -s -f markdown -t rtf -o "$root/Briefe/Anschreiben.rtf"
fi
echo "demo folders in $root"
