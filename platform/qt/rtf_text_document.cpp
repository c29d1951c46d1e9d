/*
 * Builds a QTextDocument from RTF bytes: the RTF reader yields paragraphs of runs, each paragraph
 * becomes a block with a QTextBlockFormat, and each run becomes text with a QTextCharFormat or an
 * image resource. Lengths in twips become pixels and packed colours become QColor. With a block
 * limit, a long paragraph is spread over several blocks that share its format.
 */
#include "platform/qt/rtf_text_document.h"

#include "platform/qt/long_lines.h"
#include "platform/qt/qstr.h"
#include "platform/rtf/rtf_reader.h"

#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace platform {

namespace {

// Twips are 1/20 point; the document lays out in pixels at 96 per inch.
double twipsToPixels(int twips) { return twips / 15.0; }

// rgb is packed as 0xRRGGBB; for example 0xFF8000 gives red 255, green 128, blue 0.
QColor toQColor(std::uint32_t rgb)
{
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

QTextCharFormat charFormat(const rtf::CharFormat &f)
{
    QTextCharFormat out;
    out.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    out.setFontItalic(f.italic);
    out.setFontUnderline(f.underline);
    out.setFontStrikeOut(f.strike);
    // RTF sizes are in half-points: halfPoints 24 gives 12 points.
    out.setFontPointSize(f.halfPoints / 2.0);
    if (!f.fontFamily.empty()) out.setFontFamilies({toQString(f.fontFamily)});
    if (f.color.set) out.setForeground(toQColor(f.color.rgb));
    if (f.highlight.set) out.setBackground(toQColor(f.highlight.rgb));
    if (f.shift == rtf::VerticalShift::Super) out.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (f.shift == rtf::VerticalShift::Sub) out.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return out;
}

QTextBlockFormat blockFormat(const rtf::ParaFormat &p)
{
    QTextBlockFormat out;
    switch (p.alignment) {
    case rtf::Alignment::Left: out.setAlignment(Qt::AlignLeft); break;
    case rtf::Alignment::Right: out.setAlignment(Qt::AlignRight); break;
    case rtf::Alignment::Center: out.setAlignment(Qt::AlignHCenter); break;
    case rtf::Alignment::Justify: out.setAlignment(Qt::AlignJustify); break;
    }
    // Example: 1440 twips, one inch, become 1440 / 15 = 96 pixels.
    out.setLeftMargin(twipsToPixels(p.leftIndent));
    out.setRightMargin(twipsToPixels(p.rightIndent));
    out.setTextIndent(twipsToPixels(p.firstIndent));
    out.setTopMargin(twipsToPixels(p.spaceBefore));
    out.setBottomMargin(twipsToPixels(p.spaceAfter));
    return out;
}

// A line break inside a paragraph is U+2028 for QTextDocument.
QString runText(const std::string &text)
{
    QString out = toQString(text);
    out.replace(QLatin1Char('\n'), QChar(0x2028));
    return out;
}

void insertPicture(QTextDocument &document, QTextCursor &cursor, const rtf::Run &run, int index)
{
    QImage image;
    // The kind chooses the decoder; anything other than Png is tried as JPEG.
    const char *format = run.picture.kind == rtf::PictureKind::Png ? "PNG" : "JPEG";
    // Data that fails to decode leaves neither an image nor a placeholder in the text.
    if (!image.loadFromData(reinterpret_cast<const uchar *>(run.picture.data.data()),
                            static_cast<int>(run.picture.data.size()), format))
        return;
    // The index makes each resource name unique within the document, so two pictures never share
    // one image.
    QUrl name(QStringLiteral("rtf-picture:%1").arg(index));
    document.addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat imageFormat;
    imageFormat.setName(name.toString());
    // A size given in the RTF wins; otherwise the picture shows at its pixel size.
    imageFormat.setWidth(run.picture.widthTwips > 0 ? twipsToPixels(run.picture.widthTwips) : image.width());
    imageFormat.setHeight(run.picture.heightTwips > 0 ? twipsToPixels(run.picture.heightTwips) : image.height());
    cursor.insertImage(imageFormat);
}

}  // namespace

void LoadRtfIntoDocument(QTextDocument &document, std::string_view bytes, qsizetype maxBlockChars)
{
    document.clear();
    if (!rtf::LooksLikeRtf(bytes)) {
        // Non-RTF bytes go through toQString, so bytes that are not valid UTF-8 survive as escaped
        // units instead of being lost.
        document.setPlainText(toQString(bytes));
        return;
    }
    const rtf::Document rtfDocument = rtf::ReadRtf(bytes);
    QTextCursor cursor(&document);
    // One edit: the layout runs once at its end instead of over the growing paragraph per run.
    cursor.beginEditBlock();
    int pictures = 0;
    bool first = true;
    for (const rtf::Paragraph &paragraph : rtfDocument.paragraphs) {
        const QTextBlockFormat format = blockFormat(paragraph.format);
        // The cleared document already holds one empty block; the first paragraph takes it over,
        // so the text does not start with a blank line.
        if (first) cursor.setBlockFormat(format);
        else cursor.insertBlock(format);
        first = false;
        qsizetype inBlock = 0;
        for (const rtf::Run &run : paragraph.runs) {
            if (run.isPicture) {
                // The counter advances even when a picture fails to load, which keeps the names
                // unique.
                insertPicture(document, cursor, run, pictures++);
                continue;
            }
            const QString text = runText(run.text);
            const QTextCharFormat chars = charFormat(run.format);
            if (maxBlockChars <= 0) {
                cursor.insertText(text, chars);
                continue;
            }
            // Each pass fills the current block up to maxBlockChars, cutting where NextLineCut
            // chooses within the room that is left.
            for (qsizetype from = 0; from < text.size();) {
                if (inBlock >= maxBlockChars) {
                    cursor.insertBlock(format);
                    inBlock = 0;
                }
                const qsizetype end = NextLineCut(text, from, maxBlockChars - inBlock);
                cursor.insertText(text.mid(from, end - from), chars);
                // When the piece ended the run, the block grows by its length; when the cut fell
                // inside the run, the block counts as full, so the next pass opens a new block.
                // Example: limit 100, a block holding 90, and a 30-character run cut after 10
                // characters: inBlock becomes 100 and the remaining 20 start a new block.
                inBlock = end == text.size() ? inBlock + end - from : maxBlockChars;
                from = end;
            }
        }
    }
    cursor.endEditBlock();
}

}  // namespace platform
