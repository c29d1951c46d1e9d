#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need, when any is missing.
set -euo pipefail

packages=(
  qt6-base-dev qt6-image-formats-plugins
  zlib1g-dev libjpeg62-turbo-dev libtiff-dev libopenjp2-7-dev libjbig2dec0-dev libopenjp2-tools
  libhyphen-dev hyphen-de libhunspell-dev
  libfontconfig-dev libfreetype-dev
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fonts-ipafont-gothic fonts-wine fonts-noto-cjk
  aglfn libsane-dev libsane1 cups-client
  cmake ninja-build ccache lld pkg-config libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  locales qpdf poppler-utils mupdf-tools ghostscript python3-img2pdf python3-fonttools libtiff-tools xvfb xauth
  groff python3-reportlab python3-pil pandoc unrtf xdotool cups printer-driver-cups-pdf libsqlite3-dev time
  xdg-utils xterm qt6-translations-l10n sane-utils imagemagick giflib-tools emf2svg libwmf-bin librsvg2-bin
  libtesseract-dev libleptonica-dev tesseract-ocr-deu tesseract-ocr-eng tesseract-ocr-osd icc-profiles-free
  ocrmypdf recollcmd postgresql-15 libpq-dev bubblewrap evince shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A German locale, so tests can check that numbers in PDF files never take a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not make the de_DE.UTF-8 locale"
fi
