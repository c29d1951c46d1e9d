#pragma once

// A one-page form as a form designer writes one: a text field whose dictionary is its widget, a
// check box and a radio group with appearances of their own, a combo box, a group "Adresse" whose
// kids are a calculated text field and a list box, and a multi-line text field. extraAcroForm goes
// into the form's dictionary (a signature's SigFlags, say).

#include <string>

#include "support/stream_object.h"
#include "support/test_support.h"

namespace testsupport {

inline std::string formPdf(const std::string &extraAcroForm = "")
{
    const auto stream = streamObject;
    const std::string box = "/Type /XObject /Subtype /Form /BBox [0 0 14 14]";
    return pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 14 0 R /Resources << /Font << /F1 15 0 R >> >>"
        " /Annots [5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 12 0 R 13 0 R 19 0 R] >>",
        "<< /Fields [5 0 R 6 0 R 7 0 R 10 0 R 11 0 R 19 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 15 0 R >> >> " +
            extraAcroForm + " >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [20 250 220 270] /DA (/Helv 10 Tf 0 0 1 rg) /F 4"
        " /P 3 0 R /V (alt) /MK << /BC [0] /BG [1] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Zustimmung) /Rect [20 220 34 234] /V /Off /AS /Off /F 4 /P 3 0 R"
        " /AP << /N << /Ja 16 0 R /Off 17 0 R >> >> >>",
        "<< /FT /Btn /Ff 49152 /T (Zahlung) /V /Bar /Kids [8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [20 190 34 204] /AS /Bar /F 4 /P 3 0 R"
        " /AP << /N << /Bar 18 0 R /Off 17 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [60 190 74 204] /AS /Off /F 4 /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (Land) /Opt [(Deutschland) (\326sterreich)]"
        " /V (Deutschland) /Rect [20 160 220 176] /Q 1 /F 4 /P 3 0 R >>",
        "<< /T (Adresse) /Kids [12 0 R 13 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /T (Ort) /FT /Tx /Rect [20 120 220 136] /DA (/Helv 9 Tf 0 g)"
        " /Q 2 /F 4 /P 3 0 R /AA << /C << /S /JavaScript /JS (event.value = 1;) >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /T (Farben) /FT /Ch /Ff 2097152 /Opt [[(r) (Rot)] [(g) (Gr\374n)]]"
        " /Rect [240 100 380 140] /DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R >>",
        stream("", "BT /F1 12 Tf 20 280 Td (Formular) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream(box, "0 g 3 3 8 8 re f"),
        stream(box, ""),
        stream(box, "0 g 4 4 6 6 re f"),
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (Bemerkung) /Rect [240 160 380 230] /DA (/Helv 10 Tf 0 g)"
        " /F 4 /P 3 0 R >>",
    });
}

}  // namespace testsupport
