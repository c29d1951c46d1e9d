#!/usr/bin/env bash
# Installs the Debian packages that are missing.
# Usage: scripts/install-deps.sh [--run]
#   --run  only what building and running the two programs needs (and the demo folder's makers);
#          without it also the test programs' oracles, fixture makers and servers.
set -euo pipefail

run_packages=(
  g++ python3 python3-fonttools
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libtiff-dev libopenjp2-7-dev libjbig2dec0-dev
  libhyphen-dev hyphen-de libfontconfig-dev libfreetype-dev
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fonts-ipafont-gothic fonts-wine fonts-noto-cjk
  # The predefined CMaps and the CID tables of the CJK collections, read as data at run time.
  poppler-data
  aglfn icc-profiles-free libsane-dev libsane1 cups-client xdg-utils shared-mime-info
  libtesseract-dev libleptonica-dev tesseract-ocr-deu tesseract-ocr-eng tesseract-ocr-osd
  libsqlite3-dev libpq-dev
  # Separator sheets' barcodes in a feeder batch (zxing-cpp): headers to build, the library to run.
  libzxing-dev libzxing2
  # The e-invoice reader; the preview names countries and currencies in German from iso-codes.
  libxml2-dev iso-codes
  # Signatures: CMS, X.509 chains and timestamp tokens; the system's trust anchors.
  libssl-dev ca-certificates
  cmake ninja-build ccache lld pkg-config xvfb xauth
  # The demo folder is made from generated documents.
  ghostscript groff poppler-utils qpdf libtiff-tools python3-img2pdf python3-reportlab python3-pil pandoc
)
test_packages=(
  libhunspell-dev libopenjp2-tools libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  locales mupdf-tools xdotool cups printer-driver-cups-pdf time unrtf
  # The JBIG2 library's own decoder as a program: the oracle for made JBIG2 streams.
  jbig2dec
  xterm sane-utils imagemagick giflib-tools emf2svg libwmf-bin librsvg2-bin
  ocrmypdf recollcmd postgresql-15 bubblewrap evince
  # The e-invoice rules' oracle (the standard's XSLT), run by scripts/make-einvoice-oracle.py.
  libsaxonhe-java default-jre-headless
  # pdfsig's trust anchors for the signature tests (certutil).
  libnss3-tools
  # Which files a resting Orvik looks at (the process test of the preview's timer).
  strace
  # scripts/fresh-root-check.sh makes a minimal Debian root with it.
  mmdebstrap
)

packages=("${run_packages[@]}")
[[ "${1:-}" == "--run" ]] || packages+=("${test_packages[@]}")

SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing ${#missing[@]} Debian packages (a few minutes on a fresh machine): ${missing[*]}"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  if [[ -t 1 ]]; then
    # On a terminal, every tenth download and each package set up, so that the wait shows progress.
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 \
      install -y -q --no-install-recommends "${missing[@]}" | grep --line-buffered -E '^(Need to get|Get:[0-9]*0 |Setting up)' || true
  else
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  status=0
  for p in "${missing[@]}"; do
    [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" == "install ok installed" ]] || { echo "not installed: $p" >&2; status=1; }
  done
  ((status == 0)) || exit 1
fi

# A German locale, so tests can check that numbers in PDF files never take a decimal comma.
if [[ "${1:-}" != "--run" ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not make the de_DE.UTF-8 locale"
fi
