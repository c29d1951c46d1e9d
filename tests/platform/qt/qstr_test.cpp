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
