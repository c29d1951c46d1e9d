/*
 * Tests how an instance name is built from the host's command line and how file names are cleaned.
 * An id that reads as a nonzero number is hashed with ElfHash as written. An empty, zero or
 * non-numeric id falls back to the document root, cleaned with blanks removed and cut to 200
 * characters.
 */
#include "explorer/base/instance_name.h"

#include "foundation/str_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace explorer;

// The host's command line: parameter n at index n.
QStringList commandLine(const QString &p10, const QString &p11) {
    // Placeholder arguments fill every position so both indexes exist.
    QStringList args(12, QStringLiteral("x"));
    args[ArgInstanceId] = p10;
    args[ArgDocumentRoot] = p11;
    return args;
}

TEST(InstanceName, SanitizeFileNameTable) {
    const struct {
        QString text;
        bool removeBlanks;
        QString expected;
    } cases[] = {
        {"  a:b*c  ", false, "abc"},
        {"x y", true, "xy"},
        {"x y", false, "x y"},
        {"C:\\Docs\\My A|x", true, "CDocsMyAx"},
        {"a\tb\x01" "c\x1F", false, "abc"},
        {"\\?|><:/*\"", false, ""},
        {" \t name.pdf \r\n", false, "name.pdf"},
        {"Müller & Söhne?.pdf", false, "Müller & Söhne.pdf"},
        {"..", true, ".."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SanitizeFileName(c.text, c.removeBlanks), c.expected) << c.text.toStdString();
}

TEST(InstanceName, BuildInstanceNameTable) {
    const QString hash17 = QString::number(foundation::ElfHash("17"));
    const struct {
        QString p10, p11, expected;
    } cases[] = {
        {"", "C:\\Docs\\My A|x", "CDocsMyAx"},
        {"0", "C:\\Docs\\My A|x", "CDocsMyAx"},
        {"abc", "/home/u/Docs", "homeuDocs"},
        {"17", "/ignored", hash17},
        {" 17 ", "/ignored", QString::number(foundation::ElfHash(" 17 "))},  // the text, not the number
        {"-5", "", QString::number(foundation::ElfHash("-5"))},
        {"0", "", ""},
        {"", QString(250, 'a'), QString(200, 'a')},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildInstanceName(commandLine(c.p10, c.p11)), c.expected) << c.p10.toStdString();
    // With too few arguments to reach both positions, the name is empty.
    EXPECT_EQ(BuildInstanceName({"orvik"}), "") << "too few parameters";
    // A character outside the basic plane is kept or cut whole, never halved.
    const QString wide = QString(199, 'a') + QString::fromUtf8("😀") + "b";
    // 199 letters plus the emoji's two UTF-16 units would pass 200, so the emoji is dropped whole
    // and the b after it too.
    EXPECT_EQ(BuildInstanceName(commandLine("", wide)), QString(199, 'a'));
}

}  // namespace
