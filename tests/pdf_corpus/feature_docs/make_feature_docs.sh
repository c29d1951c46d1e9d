#!/bin/bash
# Makes a local set of documents from real producers that use shadings, patterns, transparency and
# blend modes, to judge the renderer against MuPDF and Poppler with the fidelity test:
#   tests/pdf_corpus/feature_docs/make_feature_docs.sh OUTDIR
#   ORVIK_FIDELITY_DIR=OUTDIR ORVIK_FIDELITY_PAGES=6 build/asan/tests/pdf_canvas_tests --gtest_filter='RenderFidelity*'
# Needs (Debian): python3-matplotlib python3-cairo python3-reportlab gnuplot-nox inkscape libreoffice-draw
# texlive-latex-recommended texlive-latex-extra texlive-pictures (texlive-latex-recommended-doc for
# the beamer manual's pages of themes, split by qpdf); each producer missing is skipped.
# Not run by CI: the producers are large and their output changes with their versions.
set -u
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3

$py "$here/mpl_docs.py" "$out" || echo "matplotlib: skipped"
$py "$here/cairo_docs.py" "$out" || echo "cairo: skipped"
$py "$here/reportlab_docs.py" "$out" || echo "reportlab: skipped"
command -v gnuplot >/dev/null && gnuplot -e "outdir='$out'" "$here/gnuplot_docs.gp" || echo "gnuplot: skipped"

if command -v inkscape >/dev/null; then
    for f in "$here"/svg/*.svg; do
        timeout 120 inkscape "$f" --export-type=pdf --export-filename="$out/inkscape_$(basename "$f" .svg).pdf" >/dev/null 2>&1 ||
            echo "inkscape: $(basename "$f") failed"
    done
fi

if command -v soffice >/dev/null; then
    $py "$here/office_docs.py" "$work"
    for f in "$work"/*.fod?; do
        timeout 180 soffice --headless -env:UserInstallation=file://$work/lo --convert-to pdf --outdir "$work" "$f" >/dev/null 2>&1 &&
            mv "$work/$(basename "${f%.*}").pdf" "$out/lo_$(basename "${f%.*}").pdf" || echo "soffice: $(basename "$f") failed"
    done
fi

if command -v pdflatex >/dev/null; then
    cp "$here"/tex/*.tex "$work/"
    for t in Warsaw:default Madrid:whale AnnArbor:wolverine Berlin:beaver Copenhagen:seahorse Frankfurt:crane \
             Antibes:orchid CambridgeUS:dolphin Singapore:rose Darmstadt:albatross; do
        theme=${t%%:*} colours=${t##*:}
        cat >"$work/beamer_${theme,,}.tex" <<TEX
\\documentclass{beamer}
\\usetheme{$theme}
\\usecolortheme{$colours}
\\useinnertheme{rounded}
\\setbeamertemplate{blocks}[rounded][shadow=true]
\\setbeamertemplate{items}[ball]
\\usepackage{tikz}
\\usetikzlibrary{shadows}
\\title{Theme $theme}
\\subtitle{with the $colours colours}
\\author{A. Author}
\\institute{Somewhere}
\\date{2024}
\\input{beamer_body}
TEX
    done
    for f in "$work"/*.tex; do
        name=$(basename "$f" .tex)
        [ "$name" = beamer_body ] && continue
        (cd "$work" && timeout 300 pdflatex -interaction=batchmode "$name" >/dev/null 2>&1 &&
            timeout 300 pdflatex -interaction=batchmode "$name" >/dev/null 2>&1) &&
            cp "$work/$name.pdf" "$out/tex_$name.pdf" || echo "pdflatex: $name failed"
    done
fi
# Documents from TeX Live's own documentation that use shadings and soft masks: the beamer manual's
# pages of themes and the example talks, cut into parts of six pages (the fidelity test's default).
doc=/usr/share/texlive/texmf-dist/doc
if [ -f "$doc/latex/beamer/beameruserguide.pdf" ] && command -v qpdf >/dev/null; then
    guide=$doc/latex/beamer/beameruserguide.pdf talk=$doc/latex/beamer/beamerexample-conference-talk.pdf
    qpdf --empty --pages "$guide" 146,147,149-152 -- "$out/texdoc_beamerguide_themes1.pdf"
    qpdf --empty --pages "$guide" 153-156,158,162 -- "$out/texdoc_beamerguide_themes2.pdf"
    qpdf --empty --pages "$guide" 1,163,164,173 -- "$out/texdoc_beamerguide_themes3.pdf"
    for r in 1-6 7-12 13-18 19-24 25-31; do qpdf --empty --pages "$talk" $r -- "$out/texdoc_beamer_talk_$r.pdf"; done
    cp "$doc/latex/beamer/beamerexample-lecture-beamer-version.pdf" "$out/texdoc_beamer_lecture.pdf"
    cp "$doc/latex/beamer/examples/a-lecture/beamerexample-lecture-logo.pdf" "$out/texdoc_beamer_logo.pdf"
fi
[ -f "$doc/dvipdfmx/tug2005.pdf" ] && cp "$doc/dvipdfmx/tug2005.pdf" "$out/texdoc_dvipdfmx_tug2005.pdf"
ls "$out"/*.pdf | wc -l
