#include "platform/qt/file_url.h"
#include "platform/qt/qstr.h"

#include <gtest/gtest.h>

TEST(QStr, Utf8RoundTrips) {
    const std::string text = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC";  // "Größe €"
    const QString q = platform::toQString(text);
    EXPECT_EQ(q, QString::fromUtf8("Größe €"));
    EXPECT_EQ(platform::toStdString(q), text);
    EXPECT_EQ(platform::toStdString(platform::toQString(std::string_view("a\0b", 3))), std::string("a\0b", 3));
}

TEST(QStr, PathsAreUtf8) {
    const QString name = QString::fromUtf8("/tmp/Übersicht & <Plan>.pdf");
    const std::filesystem::path path = platform::toPath(name);
    EXPECT_EQ(path.string(), "/tmp/\xC3\x9C" "bersicht & <Plan>.pdf");
    EXPECT_EQ(platform::toQString(path), name);
}

// Bytes that are not valid UTF-8 keep their value through QString (a file name stays the same
// file), apart from every valid character, a replacement character's own bytes included; only the
// readable form shows them as U+FFFD.
TEST(QStr, BytesThatAreNotUtf8RoundTrip) {
    const std::string cases[] = {
        "bad\xff.pdf",
        "bad\xef\xbf\xbd.pdf",                  // the replacement character itself: valid, not a byte
        "\xc3",                                  // cut sequence
        "\xed\xa0\x80",                          // an encoded surrogate is no UTF-8
        "\xc0\xaf",                              // overlong "/"
        "a\xf0\x90\x82\x80" "b\x80",             // U+10080: its second half lies in the byte range
        "\xed\xb3\xbf\xff",                      // the bytes of U+DCFF escaped, then a raw byte
        "Gr\xfc\xdf" "e/K\xc3\xb6ln/\xa4",       // Windows-1252 and UTF-8 mixed
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(bytes);
        const QString q = platform::toQString(bytes);
        EXPECT_EQ(platform::toStdString(q), bytes);
        EXPECT_EQ(platform::toPath(q).native(), bytes);
        EXPECT_EQ(platform::toQString(std::filesystem::path(bytes)), q);
        EXPECT_TRUE(platform::utf8::isValid(platform::toStdString(platform::ReadableText(q))));
    }
    EXPECT_NE(platform::toQString(std::string("bad\xff.pdf")), platform::toQString(std::string("bad\xef\xbf\xbd.pdf")));
}

TEST(FileUrl, KeepsTheBytesOfTheName) {
    const std::string bytes = "/tmp/a b/bad\xff%.pdf";
    const QUrl url = platform::FileUrl(platform::toQString(bytes));
    EXPECT_EQ(url.toEncoded(), "file:///tmp/a%20b/bad%FF%25.pdf");
    EXPECT_EQ(platform::toStdString(platform::LocalFileOf(url)), bytes);
    EXPECT_EQ(platform::LocalFileOf(QUrl::fromLocalFile(QString::fromUtf8("/tmp/Übersicht.pdf"))),
              QString::fromUtf8("/tmp/Übersicht.pdf"));
    EXPECT_EQ(platform::LocalFileOf(QUrl("https://example.org/a.pdf")), QString());
}
