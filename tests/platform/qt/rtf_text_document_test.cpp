/*
 * Checks that LoadRtfIntoDocument turns RTF into a QTextDocument. Paragraphs become blocks,
 * alignment and indents become block formats, and bold, italic and colour become character
 * formats. Embedded PNG pictures become image resources looked up by the image format's name.
 * Input that is not RTF lands as plain text, and an optional character limit splits long
 * paragraphs into several blocks.
 */
#include "platform/qt/rtf_text_document.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {

// Hex of a real 4x2 PNG, the form RTF carries picture data in, so the reader gets bytes Qt can
// decode back into an image.
std::string pngHex()
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toHex().toStdString();
}

TEST(RtfTextDocument, BuildsBlocksFormatsAndPictures)
{
    // Colour 1 is the second colour table entry, green (0,128,0), because the empty first entry is
    // colour 0.
    std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                      "\\pard\\qc first {\\b bold}{\\i\\cf1 green}\\line next\\par"
                      "\\pard\\li1440 second{\\pict\\pngblip\\picwgoal300\\pichgoal150 " +
                      pngHex() + "}}";
    QTextDocument document;
    platform::LoadRtfIntoDocument(document, rtf);
    ASSERT_EQ(document.blockCount(), 2);
    QTextBlock first = document.firstBlock();
    // \line stays inside the block as U+2028, the line separator, so this paragraph is still one
    // block.
    EXPECT_EQ(first.text(), QString("first boldgreen") + QChar(0x2028) + "next");
    EXPECT_EQ(first.blockFormat().alignment(), Qt::AlignHCenter);
    bool sawBold = false, sawGreen = false;
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        QTextFragment f = it.fragment();
        if (f.text() == "bold") sawBold = f.charFormat().fontWeight() == QFont::Bold;
        if (f.text() == "green")
            sawGreen = f.charFormat().fontItalic() && f.charFormat().foreground().color() == QColor(0, 128, 0);
    }
    EXPECT_TRUE(sawBold);
    EXPECT_TRUE(sawGreen);

    QTextBlock second = first.next();
    // \li is in twips: 1440 twips are one inch, which is 96 pixels at 15 twips to the pixel.
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 96.0);
    bool sawImage = false;
    for (auto it = second.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().isImageFormat()) continue;
        QTextImageFormat image = it.fragment().charFormat().toImageFormat();
        // The 300 by 150 twip goal size gives 20 by 10 at 15 twips per pixel, while the stored
        // resource keeps the picture's own 4x2 pixels.
        EXPECT_DOUBLE_EQ(image.width(), 20.0);
        EXPECT_DOUBLE_EQ(image.height(), 10.0);
        QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
        EXPECT_EQ(resource.value<QImage>().size(), QSize(4, 2));
        sawImage = true;
    }
    EXPECT_TRUE(sawImage);
}

TEST(RtfTextDocument, TextThatIsNotRtfShowsAsPlainText)
{
    QTextDocument document;
    platform::LoadRtfIntoDocument(document, "just {text}\\par");
    EXPECT_EQ(document.toPlainText(), "just {text}\\par");
}

// Thousands of formatted runs in one paragraph: the document is built in one edit, so a view
// attached to it lays it out once; a viewer's block limit cuts the paragraph, keeping each run's
// format and all of the text.
TEST(RtfTextDocument, BuildsInOneEditAndCutsLongParagraphsForViews)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 3000; ++i) rtf += i % 2 ? "{\\i b}" : "{\\b a}";
    rtf += "}";
    QTextDocument document;
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
    platform::LoadRtfIntoDocument(document, rtf);
    EXPECT_LE(changes, 2) << "clearing and one edit, not one change per run";
    EXPECT_EQ(document.blockCount(), 1);

    // With a limit of 1000 characters, the 3000-character paragraph splits into three blocks of at
    // most 1000 each.
    platform::LoadRtfIntoDocument(document, rtf, 1000);
    EXPECT_EQ(document.blockCount(), 3);
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // length() counts the block's closing separator, hence the minus one.
        EXPECT_LE(block.length() - 1, 1000);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Runs alternate a bold "a" and an italic "b", so every b must be italic and every a
            // not, even where a block boundary falls between runs.
            for (const QChar c : fragment.text()) EXPECT_EQ(fragment.charFormat().fontItalic(), c == u'b');
            text += fragment.text();
        }
    }
    EXPECT_EQ(text.size(), 3000);
    EXPECT_EQ(text.count(u'a'), 1500);
}

}  // namespace
