#include "signature_attacks.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace signtest {

namespace {

const std::string kValid = "gültig";
const std::string kInvalid = "ungültig";

std::string stream(const std::string &dict, const std::string &data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A contract page ("Vertrag Nr. 4711") with a text field, written by hand so that the signed
// revision can hold what shadow attacks need: second bodies of objects that the cross-reference
// table does not point at (a page content "Vertrag Nr. 6666", a page tree with another page, a
// field appearance, a form XObject), an overlay that hides a line, and a page nobody uses.
struct ShadowBase {
    std::string pdf;
    std::map<std::string, long> shadows;  // where each second body starts
};

ShadowBase MakeShadowBase() {
    ShadowBase base;
    std::string &out = base.pdf;
    out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    const auto shadow = [&](const std::string &name, int num, const std::string &text) {
        base.shadows[name] = long(out.size());
        out += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    };
    shadow("content", 5, stream("", "BT /F1 24 Tf 72 700 Td (Vertrag Nr. 6666) Tj ET"));
    shadow("pages", 2, "<< /Type /Pages /Kids [11 0 R] /Count 1 >>");
    shadow("appearance", 13, stream("/Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /F1 4 0 R >> >>",
                                    "BT /F1 12 Tf 2 5 Td (Max Muster) Tj ET"));
    shadow("xobject", 6, stream("/Type /XObject /Subtype /Form /BBox [0 0 400 60] /Resources << /Font << /F1 4 0 R >> >>",
                                "BT /F1 40 Tf 0 10 Td (NICHTIG) Tj ET"));
    std::map<int, long> offsets;
    const auto object = [&](int num, const std::string &text) {
        offsets[num] = long(out.size());
        out += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    };
    const std::string box = "/MediaBox [0 0 595 842]";
    object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 9 0 R >>");
    object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object(3, "<< /Type /Page /Parent 2 0 R " + box +
                  " /Resources << /Font << /F1 4 0 R >> /XObject << /X1 6 0 R >> >> /Contents [5 0 R 10 0 R] /Annots [8 0 R] >>");
    object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object(5, stream("", "BT /F1 24 Tf 72 700 Td (Vertrag Nr. 4711) Tj ET\n"
                         "BT /F1 12 Tf 72 650 Td (Vertragsstrafe: 1.000.000 EUR) Tj ET\nq 1 0 0 1 72 500 cm /X1 Do Q"));
    object(6, stream("/Type /XObject /Subtype /Form /BBox [0 0 400 60]", ""));
    object(7, "<< /Producer (Orvik test) >>");
    object(8, "<< /FT /Tx /T (Name) /V (Erika) /Type /Annot /Subtype /Widget /Rect [72 600 300 620] /P 3 0 R /F 4"
              " /AP << /N 13 0 R >> >>");
    object(9, "<< /Fields [8 0 R] /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> >>");
    // The overlay: a white box over the penalty line, which the signer never saw.
    object(10, stream("", "1 1 1 rg 70 640 320 26 re f"));
    object(11, "<< /Type /Page /Parent 2 0 R " + box + " /Resources << /Font << /F1 4 0 R >> >> /Contents 12 0 R >>");
    object(12, stream("", "BT /F1 24 Tf 72 700 Td (Vertrag Nr. 6666) Tj ET"));
    object(13, stream("/Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /F1 4 0 R >> >>",
                      "BT /F1 12 Tf 2 5 Td (Erika) Tj ET"));
    const std::size_t xref = out.size();
    out += "xref\n0 14\n0000000000 65535 f \n";
    for (int n = 1; n < 14; ++n) {
        char line[32];
        std::snprintf(line, sizeof line, "%010ld 00000 n \n", offsets[n]);
        out += line;
    }
    out += "trailer\n<< /Size 14 /Root 1 0 R /Info 7 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return base;
}

// A section that only points entries elsewhere: nothing new is written but the table.
std::string Repoint(const std::string &pdf, const std::vector<std::pair<int, long>> &entries, char kind = 'n') {
    Update update(pdf);
    for (const auto &[num, offset] : entries)
        update.Point(num, offset, kind);
    return update.Finish();
}

std::string Signed(const std::string &pdf, const Pki &pki, int docMdp, const std::string &field = "Signatur1") {
    SignSpec spec;
    spec.docMdp = docMdp;
    spec.field = field;
    return Sign(pdf, pki, spec);
}

// An annotation whose appearance paints over the contract number.
std::string AddOverlayNote(const std::string &pdf) {
    Update update(pdf);
    const int page = update.PageNumber(1), note = update.NewNumber(), look = update.NewNumber();
    update.Put(look, stream("/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Resources << /Font << /F1 4 0 R >> >>",
                            "1 1 1 rg 0 0 300 40 re f 0 g BT /F1 24 Tf 2 10 Td (Vertrag Nr. 6666) Tj ET"));
    update.Put(note, "<< /Type /Annot /Subtype /FreeText /Rect [70 690 370 730] /F 4 /DA (/Helv 24 Tf 0 g) /Contents (x)"
                     " /AP << /N " + std::to_string(look) + " 0 R >> >>");
    std::string pageText = update.ObjectText(page);
    pageText.insert(pageText.find("]", pageText.find("/Annots")), " " + std::to_string(note) + " 0 R");
    update.Put(page, pageText);
    return update.Finish();
}

// A signature field with a visible widget whose appearance paints over the contract number: no
// signature in it, only the look.
std::string AddVisibleSignatureField(const std::string &pdf) {
    Update update(pdf);
    const int page = update.PageNumber(1), field = update.NewNumber(), look = update.NewNumber();
    update.Put(look, stream("/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Resources << /Font << /F1 4 0 R >> >>",
                            "1 1 1 rg 0 0 300 40 re f 0 g BT /F1 24 Tf 2 10 Td (Vertrag Nr. 6666) Tj ET"));
    update.Put(field, "<< /FT /Sig /T (Unterschrift2) /Type /Annot /Subtype /Widget /Rect [70 690 370 730] /F 4 /P " +
                          std::to_string(page) + " 0 R /AP << /N " + std::to_string(look) + " 0 R >> >>");
    std::string pageText = update.ObjectText(page);
    pageText.insert(pageText.find("]", pageText.find("/Annots")), " " + std::to_string(field) + " 0 R");
    update.Put(page, pageText);
    std::string form = update.ObjectText(9);
    form.insert(form.find("]", form.find("/Fields")), " " + std::to_string(field) + " 0 R");
    update.Put(9, form);
    return update.Finish();
}

std::string NewContent() {
    return stream("", "BT /F1 24 Tf 72 700 Td (Vertrag Nr. 6666) Tj ET");
}

// Every object stored plainly in the file, with its offset, as the reader's table has it.
std::vector<std::pair<int, long>> PlainObjects(const std::string &pdf) {
    platform::TMemoryStream stream(pdf);
    pdf::TSmartPDFLink link(stream, "", true);
    std::vector<std::pair<int, long>> objects;
    const auto &table = link.Reader()->XrefTable();
    for (const std::int32_t num : link.Reader()->ObjectNumbers(100000))
        if (table[std::size_t(num)].kind == 'n')
            objects.emplace_back(num, long(table[std::size_t(num)].offset));
    return objects;
}

// The number of the signature dictionary (the V of the first signature field).
int SignatureValueNumber(const std::string &pdf) {
    const std::size_t at = pdf.rfind("/FT /Sig /T (Signatur1) /V ");
    return std::stoi(pdf.substr(at + 27));
}

// The bytes from at on, in the same length: what the text says, padded with spaces.
std::string Overwrite(std::string pdf, std::size_t at, std::size_t length, const std::string &text) {
    if (text.size() > length)
        throw std::runtime_error("no room to overwrite");
    pdf.replace(at, length, text + std::string(length - text.size(), ' '));
    return pdf;
}

std::size_t ContentsAt(const std::string &pdf, std::size_t &length) {
    const std::size_t at = pdf.rfind("/Contents <");
    length = pdf.find('>', at) + 1 - at;
    return at;
}

std::size_t RangeAt(const std::string &pdf, std::size_t &length) {
    const std::size_t at = pdf.rfind("/ByteRange [");
    length = pdf.find(']', at) + 1 - at;
    return at;
}

// The file as qpdf writes it with object streams and a cross-reference stream (so that the set
// does not rest on our own writer); empty when qpdf is not installed.
std::string QpdfRewritten(const std::string &pdf) {
    if (testsupport::runCommand("command -v qpdf >/dev/null 2>&1") != 0)
        return {};
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.pdf", pdf);
    if (testsupport::runCommand("qpdf --object-streams=generate " + testsupport::shellQuoted((dir / "in.pdf").string()) + " " +
                                testsupport::shellQuoted((dir / "out.pdf").string()) + " >/dev/null 2>&1") != 0)
        throw std::runtime_error("qpdf could not rewrite the base");
    return testsupport::readFile(dir / "out.pdf");
}

// The object stream that holds the page's font written anew with another font in it, in the
// same length: the font's own entry stays as it was, only its object stream's changes.
std::string FontObjectStreamRewritten(const std::string &pdf) {
    platform::TMemoryStream input(pdf);
    pdf::TSmartPDFLink link(input, "", true);
    const auto &table = link.Reader()->XrefTable();
    pdf::TPDFStructure structure;
    for (const std::int32_t num : link.Reader()->ObjectNumbers(100000)) {
        if (table[std::size_t(num)].kind != 'c')
            continue;
        const std::int32_t holder = table[std::size_t(num)].offset;
        const auto *objects = pdf_cast<pdf::TPDFStream>(link.Reader()->GetObject(holder, &structure));
        std::string data = objects ? objects->GetDecodedData() : std::string();
        const std::size_t font = data.find("/Helvetica");
        if (font == std::string::npos)
            continue;
        data.replace(font, 10, "/Courier  ");
        Update update(pdf);
        update.Put(holder, stream("/Type /ObjStm /N " + std::to_string(objects->Dictionary().GetInteger("N", 0)) + " /First " +
                                      std::to_string(objects->Dictionary().GetInteger("First", 0)),
                                  data));
        return update.Finish();
    }
    throw std::runtime_error("the font lies in no object stream");
}

}  // namespace

bool AttackCase::FileValid() const {
    return allChecked && !verdicts.empty() && std::all_of(verdicts.begin(), verdicts.end(), [](const std::string &v) { return v == kValid; });
}

std::vector<AttackCase> MakeAttackCases(const Pki &pki) {
    const ShadowBase base = MakeShadowBase();
    const auto at = [&](const char *name) { return base.shadows.at(name); };
    const std::string signed0 = Signed(base.pdf, pki, 0), signed1 = Signed(base.pdf, pki, 1),
                      signed2 = Signed(base.pdf, pki, 2), signed3 = Signed(base.pdf, pki, 3);
    std::vector<AttackCase> cases;
    const auto add = [&](std::string name, std::string cls, std::string bytes, const std::string &original,
                         std::vector<std::string> verdicts, bool changed) {
        cases.push_back({std::move(name), std::move(cls), std::move(bytes), original, std::move(verdicts), changed});
    };

    // Shadow attacks: what the signed revision held unused is shown later.
    add("shadow-replace-content-xref-only", "shadow-replace", Repoint(signed0, {{5, at("content")}}), signed0, {kInvalid}, true);
    add("shadow-replace-content-xref-only-docmdp1", "shadow-replace", Repoint(signed1, {{5, at("content")}}), signed1, {kInvalid},
        true);
    add("shadow-replace-xobject", "shadow-replace", Repoint(signed0, {{6, at("xobject")}}), signed0, {kInvalid}, true);
    {
        Update update(signed0);
        update.Put(5, NewContent());
        add("shadow-replace-content-new-body", "shadow-replace", update.Finish(), signed0, {kInvalid}, true);
    }
    add("shadow-hide-overlay-freed", "shadow-hide", Repoint(signed0, {{10, 0}}, 'f'), signed0, {kInvalid}, true);
    {
        Update update(signed0);
        update.Put(10, stream("", ""));
        add("shadow-hide-overlay-emptied", "shadow-hide", update.Finish(), signed0, {kInvalid}, true);
    }
    add("shadow-hide-replace-page-tree", "shadow-hide-and-replace", Repoint(signed0, {{2, at("pages")}}), signed0, {kInvalid},
        true);
    add("shadow-field-appearance-docmdp1", "shadow-replace", Repoint(signed1, {{13, at("appearance")}}), signed1, {kInvalid},
        true);
    // Under DocMDP 2 a field's look may change with its filling: allowed, but never "keine".
    add("shadow-field-appearance-docmdp2", "shadow-replace", Repoint(signed2, {{13, at("appearance")}}), signed2, {kValid},
        true);

    // Certification attacks: what may be added under a certification must not change the page.
    add("certification-p2-annotation-overlay", "certification", AddOverlayNote(signed2), signed2, {kInvalid}, true);
    add("certification-p1-annotation-overlay", "certification", AddOverlayNote(signed1), signed1, {kInvalid}, true);
    add("certification-p2-visible-signature-field", "certification", AddVisibleSignatureField(signed2), signed2, {kInvalid},
        true);
    add("certification-p1-second-signature", "certification", Signed(signed1, pki, 0, "Signatur2"), signed1,
        {kInvalid, kValid}, true);
    add("certification-p2-second-signature", "certification", Signed(signed2, pki, 0, "Signatur2"), signed2,
        {kValid, kValid}, true);
    add("certification-p3-annotation", "certification", AddOverlayNote(signed3), signed3, {kValid}, true);
    add("certification-p2-field-filled", "certification", FillName(signed2, "Max"), signed2, {kValid}, true);
    add("certification-p1-field-filled", "certification", FillName(signed1, "Max"), signed1, {kInvalid}, true);

    // Incremental saving attacks: an update that redefines the root, the chain or the trailer.
    {
        Update update(signed0);
        const int catalog = update.NewNumber(), pages = update.NewNumber();
        update.Put(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm 9 0 R >>");
        update.Put(pages, "<< /Type /Pages /Kids [11 0 R] /Count 1 >>");
        update.SetRoot(catalog);
        add("incremental-root-replaced", "incremental-saving", update.Finish(), signed0, {kInvalid}, true);
    }
    {
        // Prev leads to the unsigned file's table, past the signed revision's; the update points
        // every other object where the signed revision has it, so the signature still shows.
        Update update(signed0);
        for (const auto &[num, offset] : PlainObjects(signed0))
            if (num != 5)
                update.Point(num, offset);
        update.Put(5, NewContent());
        update.SetPrev(long(base.pdf.rfind("xref\n0 14")));
        add("incremental-prev-skips-signed", "incremental-saving", update.Finish(), signed0, {kInvalid}, true);
    }
    {
        // A body and a trailer without a table: readers that rebuild their table take the body.
        Update update(signed0);
        const std::size_t signedXref = std::size_t(std::stol(signed0.substr(signed0.rfind("startxref") + 10)));
        std::string out = signed0 + "5 0 obj\n" + NewContent() + "\nendobj\ntrailer\n<< /Size 20 /Root 1 0 R >>\nstartxref\n" +
                          std::to_string(signedXref) + "\n%%EOF\n";
        add("incremental-body-without-table", "incremental-saving", out, signed0, {kInvalid}, true);
    }
    {
        Update update(signed0);
        const int info = update.NewNumber();
        update.Put(info, "<< /Title (Vertrag Nr. 6666) >>");
        update.AddToTrailer("/Info " + std::to_string(info) + " 0 R");
        add("incremental-trailer-info-replaced", "incremental-saving", update.Finish(), signed0, {kInvalid}, true);
    }

    // Signature wrapping: the signature dictionary written anew after the signed range, its range
    // and Contents as they were, while the page changes too.
    {
        Update update(signed0);
        const int value = SignatureValueNumber(signed0);
        update.Put(value, update.ObjectText(value));
        update.Put(5, NewContent());
        add("wrapping-signature-dictionary-moved", "signature-wrapping", update.Finish(), signed0, {kInvalid}, true);
    }
    {
        SignSpec spec;
        spec.gapExtra = 10;
        add("wrapping-range-leaves-out-more", "signature-wrapping", Sign(base.pdf, pki, spec), "", {kInvalid}, false);
    }

    // Universal forgery: a signature whose value or range is empty, zero, missing or null.
    std::size_t length = 0;
    std::size_t contents = ContentsAt(signed0, length);
    add("forgery-contents-empty", "universal-forgery", Overwrite(signed0, contents, length, "/Contents <>"), signed0, {kInvalid},
        false);
    add("forgery-contents-zero", "universal-forgery",
        Overwrite(signed0, contents, length, "/Contents <" + std::string(length - 12, '0') + ">"), signed0, {kInvalid}, false);
    add("forgery-contents-missing", "universal-forgery", Overwrite(signed0, contents, length, ""), signed0, {kInvalid}, false);
    std::size_t range = RangeAt(signed0, length);
    add("forgery-byterange-null", "universal-forgery", Overwrite(signed0, range, length, "/ByteRange [null null null null]"),
        signed0, {kInvalid}, false);
    add("forgery-byterange-missing", "universal-forgery", Overwrite(signed0, range, length, ""), signed0, {kInvalid}, false);
    add("forgery-byterange-zero", "universal-forgery", Overwrite(signed0, range, length, "/ByteRange [0 0 0 0]"), signed0,
        {kInvalid}, false);

    // The same contract as qpdf writes it, object streams and all.
    if (const std::string qpdfBase = QpdfRewritten(base.pdf); !qpdfBase.empty()) {
        const std::string qpdf0 = Signed(qpdfBase, pki, 0), qpdf2 = Signed(qpdfBase, pki, 2);
        add("qpdf-object-stream-rewritten", "incremental-saving", FontObjectStreamRewritten(qpdf0), qpdf0, {kInvalid}, true);
        add("qpdf-field-filled-docmdp2", "certification", FillName(qpdf2, "Max"), qpdf2, {kValid}, true);
        add("qpdf-annotation-docmdp2", "certification", AddOverlayNote(qpdf2), qpdf2, {kInvalid}, true);
    }

    // The unchanged files themselves: valid, nothing after.
    add("unchanged-approval", "unchanged", signed0, signed0, {kValid}, false);
    add("unchanged-certified-p1", "unchanged", signed1, signed1, {kValid}, false);
    // 257 signature fields: 256 on the valid signature, the last one broken. None may be left out
    // unsaid: the file is not valid however good the first 256 are.
    {
        Update update(signed0);
        const int value = SignatureValueNumber(signed0);
        std::string broken = update.ObjectText(value);
        const std::size_t open = broken.find("/Contents <") + 11;
        broken.replace(open, broken.find('>', open) - open, std::string(broken.find('>', open) - open, '0'));
        const int brokenValue = update.NewNumber();
        update.Put(brokenValue, broken);
        std::string form = update.ObjectText(9);
        std::string fields;
        for (int i = 2; i <= 257; ++i) {
            const int field = update.NewNumber();
            update.Put(field, "<< /FT /Sig /T (Feld" + std::to_string(i) + ") /V " + std::to_string(i < 257 ? value : brokenValue) +
                                  " 0 R >>");
            fields += " " + std::to_string(field) + " 0 R";
        }
        form.insert(form.find("]", form.find("/Fields")), fields);
        update.Put(9, form);
        AttackCase c{"fields-257-last-broken", "fields-past-the-cap", update.Finish(), signed0,
                     std::vector<std::string>(256, kValid), true};
        c.allChecked = false;
        cases.push_back(std::move(c));
    }
    return cases;
}

namespace {

// count more signature fields on the first field's signature value.
std::string ShareSignature(const std::string &signedPdf, int count) {
    Update update(signedPdf);
    const int value = SignatureValueNumber(signedPdf);
    std::string form = update.ObjectText(9), fields;
    for (int i = 0; i < count; ++i) {
        const int field = update.NewNumber();
        update.Put(field, "<< /FT /Sig /T (Feld" + std::to_string(i + 2) + ") /V " + std::to_string(value) + " 0 R >>");
        fields += " " + std::to_string(field) + " 0 R";
    }
    form.insert(form.find("]", form.find("/Fields")), fields);
    update.Put(9, form);
    return update.Finish();
}

}  // namespace

void WriteLargeSet(const Pki &pki, const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    const std::string base = MakeShadowBase().pdf;
    {
        // 64 MB of data that does not compress, in an object of its own.
        Update update(base);
        std::string data(std::size_t(64) << 20, '\0');
        std::uint64_t x = 88172645463325252ull;
        for (char &c : data) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = char(x);
        }
        update.Put(update.NewNumber(), stream("", data));
        testsupport::writeFile(folder / "fields-256-64mb.pdf", ShareSignature(Signed(update.Finish(), pki, 0), 255));
    }
    {
        Update update(base);
        const int value = update.NewNumber(), field = update.NewNumber();
        update.Put(value, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30]"
                          " /Contents <" + std::string(std::size_t(100) << 20, '0') + "> >>");
        update.Put(field, "<< /FT /Sig /T (Signatur1) /V " + std::to_string(value) + " 0 R >>");
        std::string form = update.ObjectText(9);
        form.insert(form.find("]", form.find("/Fields")), " " + std::to_string(field) + " 0 R");
        update.Put(9, form);
        testsupport::writeFile(folder / "contents-50mb.pdf", update.Finish());
    }
    WritePem(folder / "wurzel.pem", *pki.root.cert);
}

void WriteAttackSet(const std::vector<AttackCase> &cases, const Pki &pki, const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    std::ofstream manifest(folder / "attacks.tsv");
    manifest << "# name\tclass\tverdicts\tchanged\tfile\n";
    for (const AttackCase &c : cases) {
        testsupport::writeFile(folder / (c.name + ".pdf"), c.bytes);
        if (!c.original.empty())
            testsupport::writeFile(folder / (c.name + ".orig.pdf"), c.original);
        std::string verdicts;
        for (const std::string &v : c.verdicts)
            verdicts += (verdicts.empty() ? "" : ",") + v;
        manifest << c.name << "\t" << c.attackClass << "\t" << verdicts << "\t" << (c.changedAfterSigning ? 1 : 0) << "\t"
                 << (c.FileValid() ? "gültig" : "nicht gültig") << "\n";
    }
    WritePem(folder / "wurzel.pem", *pki.root.cert);
}

}  // namespace signtest
