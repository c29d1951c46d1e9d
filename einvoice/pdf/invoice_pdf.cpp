// The readable invoice on pages: its sections as headings and indented fields, wrapped
// to the page's width and broken over as many pages as they need, in Helvetica (WinAnsi text, so
// "€", "–" and the umlauts are shown as such).
#include "einvoice/pdf/invoice_pdf.h"

#include "einvoice/invoice_text.h"
#include "einvoice/readable_invoice.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/cp1252.h"

#include <exception>
#include <string_view>
#include <vector>

namespace einvoice {
namespace {

// Page geometry in the writer's units; the usable line width is 595 - 2 * 56 = 483.
constexpr double kPageWidth = 595;   // A4, the writer's default page
constexpr double kPageHeight = 842;
constexpr double kMargin = 56;
constexpr double kTop = kPageHeight - 64;
constexpr double kBottom = 64;       // the footer sits below it
constexpr double kIndent = 14;       // a field under its heading
constexpr double kContinuation = 28; // a wrapped field's further lines

// Each style gives the font, size and leading that both measuring and drawing use.
enum class Style { Title, Heading, Body, Footer };

struct Font {
    int style;    // bold 1
    double size;
    double leading;
};

// Body is the default: any style not listed gets 10 pt with 13 leading.
Font FontOf(Style style) {
    switch (style) {
    case Style::Title: return {1, 18, 26};
    case Style::Heading: return {1, 12, 20};
    case Style::Footer: return {0, 8, 10};
    case Style::Body: break;
    }
    return {0, 10, 13};
}

// One laid-out line, kept until drawing; page counts from 0.
struct Placed {
    int page;
    Style style;
    double x, y;
    std::string text;  // Windows-1252
};

// Lays out every line before anything is drawn, so the total page count is known for the footers.
// Lines go down the page from kTop, and a line that would drop below kBottom starts a new page.
class Layout {
public:
    explicit Layout(pdfwriter::TPDFPage &measure) : measure_(measure) {}

    void Add(Style style, std::string_view utf8, double indent, double spaceBefore) {
        const Font font = FontOf(style);
        // The space before is skipped at the top of a page, so a heading that opens a page starts
        // flush with the top.
        if (y_ < kTop)
            y_ -= spaceBefore;
        measure_.SetActiveFont("Helvetica", font.style, font.size);
        const double width = kPageWidth - 2 * kMargin;
        bool first = true;
        // The text is converted to Windows-1252 before it is measured, so the widths are those of
        // the bytes that will be shown; the first line is narrower by the indent, later lines by
        // kContinuation.
        for (const std::string &line : Wrapped(platform::cp1252::fromUtf8(utf8), width - indent, width - kContinuation)) {
            const double x = kMargin + (first ? indent : kContinuation);
            // A heading keeps its first field with it on the page.
            const double needed = font.leading + (style == Style::Heading ? FontOf(Style::Body).leading : 0);
            // A new page begins when the line, plus a body line after a heading, would reach below
            // kBottom: a heading at y 90 needs 20 + 13 = 33, and 90 - 33 = 57 is below 64.
            if (y_ - needed < kBottom) {
                ++page_;
                y_ = kTop;
            }
            y_ -= font.leading;
            placed_.push_back({page_, style, x, y_, line});
            first = false;
        }
    }
    // page_ counts from 0, so the page count is one more.
    int Pages() const { return page_ + 1; }
    const std::vector<Placed> &Placed_() const { return placed_; }

private:
    // Words onto lines of at most the width; a word wider than a line is cut where it must be.
    std::vector<std::string> Wrapped(const std::string &text, double firstWidth, double width) {
        std::vector<std::string> lines;
        std::string line;
        const auto fits = [&](const std::string &candidate) {
            // The first line gets firstWidth and every later line gets width, chosen by whether
            // any line has been finished yet.
            return measure_.TextWidth(candidate) <= (lines.empty() ? firstWidth : width);
        };
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos)
                end = text.size();
            std::string word = text.substr(at, end - at);
            at = end + 1;
            const std::string joined = line.empty() ? word : line + " " + word;
            if (fits(joined)) {
                line = joined;
                continue;
            }
            if (!line.empty()) {
                lines.push_back(line);
                line.clear();
            }
            while (!word.empty() && !fits(word)) {
                // The cut shrinks from one short of the word down to one character, so every pass
                // shortens the word and the loop ends even when one character is wider than the
                // line.
                size_t cut = word.size() - 1;
                while (cut > 1 && !fits(word.substr(0, cut)))
                    --cut;
                lines.push_back(word.substr(0, cut));
                word.erase(0, cut);
            }
            // The rest of a cut word, or a whole word that fits alone, starts the next line.
            line = word;
        }
        // Empty text still yields one empty line, so the field still takes its place on the page.
        if (!line.empty() || lines.empty())
            lines.push_back(line);
        return lines;
    }

    pdfwriter::TPDFPage &measure_;
    std::vector<Placed> placed_;
    int page_ = 0;
    double y_ = kTop;
};

// The readable invoice: its title, each section's heading, its fields and rows indented, a row's
// further terms indented once more.
void LayOut(const ReadableInvoice &invoice, Layout &layout) {
    // The title goes first with no space before it; each heading gets 8 units of space before it
    // unless it opens a page.
    layout.Add(Style::Title, invoice.title, 0, 0);
    for (const ReadableSection &section : invoice.sections) {
        layout.Add(Style::Heading, section.title, 0, 8);
        for (const ReadableField &field : section.fields)
            layout.Add(Style::Body, field.label + ": " + field.value, kIndent, 0);
        for (const ReadableRow &row : section.rows) {
            layout.Add(Style::Body, ReadableRowText(section, row), kIndent, 0);
            for (const ReadableField &detail : row.details)
                layout.Add(Style::Body, detail.label + ": " + detail.value, 2 * kIndent, 0);
        }
        for (const std::string &paragraph : section.paragraphs)
            layout.Add(Style::Body, paragraph, kIndent, 0);
    }
}

// The font is set again for every text, so the font left behind by measuring or by the previous
// text does not matter.
void Show(pdfwriter::TPDFPage &page, Style style, double x, double y, const std::string &text) {
    const Font font = FontOf(style);
    page.SetActiveFont("Helvetica", font.style, font.size);
    page.TextOut(text, x, y, 0);
}

}  // namespace

// Only the extension changes: "a.xml" becomes "a.pdf", and a name without an extension gets ".pdf"
// added.
std::filesystem::path InvoicePdfName(const std::filesystem::path &xml) {
    std::filesystem::path pdf = xml;
    pdf.replace_extension(".pdf");
    return pdf;
}

std::filesystem::path WriteInvoicePdf(const Invoice &invoice, const IsoCodeNames &names, const std::filesystem::path &wanted,
                                      const std::string &source, std::string &reason) {
    try {
        pdfwriter::TPDFWriterDocument writer;
        pdfwriter::TPDFDocInfo info;
        // Without a type code the title reads "Rechnung"; an unknown code shows as the code
        // itself, and "380" with number "R-1" gives "Rechnung R-1".
        info.Title = platform::cp1252::fromUtf8((invoice.typeCode ? DocumentTypeName(*invoice.typeCode) : "Rechnung") + " " +
                                                invoice.number.value_or(""));
        info.Author = platform::cp1252::fromUtf8(invoice.seller ? invoice.seller->name.value_or("") : "");
        info.Subject = "E-Rechnung";
        info.Keywords = "";
        info.Creator = "Orvik";
        info.Producer = "Orvik";
        writer.SetDocumentInfo(info);
        writer.SetFileName(wanted.string());
        writer.BeginDoc();
        // Measuring uses the first page's canvas, so the whole layout is done before any text is
        // placed.
        Layout layout(*writer.CurrentPage());
        LayOut(MakeReadableInvoice(invoice, names), layout);
        const int pages = layout.Pages();
        // The first page is already the current one after BeginDoc; each later page is opened with
        // NewPage.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.NewPage();
            pdfwriter::TPDFPage &canvas = *writer.CurrentPage();
            // All placements are scanned once per page, and only those of the current page are
            // drawn.
            for (const Placed &p : layout.Placed_())
                if (p.page == page)
                    Show(canvas, p.style, p.x, p.y, p.text);
            // The footer needs the total page count, which is why layout runs to the end before
            // drawing.
            const std::string footer = "Lesbare Fassung der E-Rechnung " + source +
                                       " – maßgeblich sind die Daten der XML-Datei. Seite " + std::to_string(page + 1) +
                                       " von " + std::to_string(pages);
            Show(canvas, Style::Footer, kMargin, kBottom - 24, platform::cp1252::fromUtf8(footer));
        }
        writer.EndDoc();
        // The path returned is the file name the writer used, not necessarily wanted.
        return writer.UsedFileName();
    } catch (const std::exception &e) {
        reason = e.what();
        return {};
    }
}

}  // namespace einvoice
