// The documents an e-invoice carries in its XML, opened from the readable invoice: only as a type
// the standard allows them, under a name that ends as that type, in a private file that never runs.
#include "explorer/invoice/invoice_documents.h"
#include "explorer/invoice/invoice_reading.h"
#include "einvoice/iso_code_names.h"
#include "explorer/preview/preview_invoice_view.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QTextBrowser>
#include <QUrl>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using explorer::TInvoiceDocument;

// Encodes raw bytes as one unbroken Base64 line, so a case can give its document's content as
// plain text and the expected file content can be recovered with QByteArray::fromBase64.
std::string base64(const std::string &bytes) { return QByteArray::fromStdString(bytes).toBase64().toStdString(); }

TEST(InvoiceDocuments, OnlyAllowedTypesUnderTheirOwnExtensionInPrivateFiles) {
    testsupport::TempDir dir;
    const std::string pdf = "%PDF-1.4\n% Stundenzettel\n";
    // Base64 as XML writes it, broken into lines.
    std::string wrapped = base64(pdf);
    // Position 8 falls after two four-character groups; the written file must still equal pdf,
    // which the content check gets because QByteArray::fromBase64 by default skips the inserted
    // newline and spaces.
    wrapped.insert(8, "\n  ");
    const struct {
        const char *what;
        // Given in the order file name, MIME type, Base64 text; the empty Base64 text of the last
        // case is a document that is only referenced and embeds nothing.
        TInvoiceDocument document;
        const char *name;      // the file written; nullptr: refused
        const char *refusal;   // part of the reason
    } cases[] = {
        {"a PDF", {"Stundenzettel.pdf", "application/pdf", wrapped}, "Stundenzettel.pdf", nullptr},
        {"a picture as .jpeg", {"foto.JPEG", "image/jpeg", base64("\xFF\xD8\xFF")}, "foto.JPEG", nullptr},
        {"no name", {"", "text/csv", base64("a;b\n")}, "Anlage.csv", nullptr},
        {"a name that leaves the folder", {"../../.profile", "application/pdf", base64(pdf)}, "profile.pdf", nullptr},
        {"a name of another type", {"rechnung.exe", "application/pdf", base64(pdf)}, "rechnung.exe.pdf", nullptr},
        {"a desktop starter by name", {"start.desktop", "image/png", base64("\x89PNG")}, "start.desktop.png", nullptr},
        {"a type not allowed", {"seite.html", "text/html", base64("<script>")}, nullptr, "Dateiart „text/html“"},
        {"no type", {"x.pdf", "", base64(pdf)}, nullptr, "nicht zugelassen"},
        {"no Base64", {"x.pdf", "application/pdf", "JVBER*i0x"}, nullptr, "kein gültiges Base64"},
        {"a program by its bytes", {"x.pdf", "application/pdf", base64("\x7F" "ELF\x02\x01")}, nullptr, "Programm oder Skript"},
        {"a script by its bytes", {"x.csv", "text/csv", base64("#!/bin/sh\nrm -rf ~\n")}, nullptr, "Programm oder Skript"},
        {"only referenced", {"x.pdf", "application/pdf", ""}, nullptr, "nicht selbst"},
    };
    // A refused case must leave no path and a German reason that starts with the fixed prefix and
    // contains the case's fragment; the continue keeps the file checks away from it.
    for (const auto &c : cases) {
        const explorer::TWrittenDocument written = explorer::WriteInvoiceDocument(c.document, dir / "open");
        if (!c.name) {
            EXPECT_TRUE(written.path.empty()) << c.what;
            EXPECT_TRUE(written.refusal.startsWith(QStringLiteral("Anlage nicht geöffnet: "))) << c.what;
            EXPECT_TRUE(written.refusal.contains(QString::fromUtf8(c.refusal))) << c.what << ": " << written.refusal.toStdString();
            continue;
        }
        // Asserted rather than expected, so an empty path never reaches the name, content and
        // permission checks; the message shows the refusal that came instead.
        ASSERT_FALSE(written.path.empty()) << c.what << ": " << written.refusal.toStdString();
        const fs::path path(written.path);
        // The name as the case expects it: "foto.JPEG" keeps its extension whatever its case, an
        // empty name becomes "Anlage.csv", "../../.profile" loses its folders and leading dot and
        // gains ".pdf", and a name of another type keeps its whole text with the type's extension
        // appended, as in "rechnung.exe.pdf".
        EXPECT_EQ(path.filename().string(), c.name) << c.what;
        // Two levels up is the folder given to WriteInvoiceDocument, so each document lands in a
        // folder of its own directly below it.
        EXPECT_EQ(path.parent_path().parent_path(), dir / "open") << c.what;
        EXPECT_EQ(testsupport::readFile(path), QByteArray::fromBase64(QByteArray::fromStdString(c.document.base64)).toStdString())
            << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits; 0600 leaves the
        // file readable and writable by its owner only, with no execute bit.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
        ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
        // The document's own folder is 0700: only the owner may list or enter it.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
    }
    // Nothing is left of the refused ones: the folder holds the written documents' folders only.
    int folders = 0;
    // The loop only counts entries, so the entry itself goes unused.
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir / "open"))
        ++folders;
    // Six is the number of accepted cases in the table; a refused document must have left neither
    // a file nor a folder behind.
    EXPECT_EQ(folders, 6);
    // A link made for an index reads back as that index.
    EXPECT_EQ(explorer::InvoiceDocumentIndex(explorer::InvoiceDocumentLink(3)), 3);
    // A link without an index, with a negative or non-numeric one, or of another scheme gives -1,
    // so a click on it opens no document.
    for (const char *other : {"anlage:", "anlage:-1", "anlage:x", "https://example.org", "file:///etc/passwd"})
        EXPECT_EQ(explorer::InvoiceDocumentIndex(QString::fromUtf8(other)), -1) << other;
}

// The readable invoice links the documents it carries; a click opens the chosen one, a refused one
// tells why in the status line.
TEST(InvoiceDocuments, TheInvoiceViewOpensACarriedDocument) {
    testsupport::TempDir dir;
    std::string xml = testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml");
    // The three references cover an allowed PDF, a type the write refuses (HTML) and one that only
    // points to an external URI and embeds no bytes.
    const std::string documents =
        "<cac:AdditionalDocumentReference><cbc:ID>Z-1</cbc:ID><cbc:DocumentDescription>Stundenzettel</cbc:DocumentDescription>"
        "<cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode=\"application/pdf\" filename=\"stunden.pdf\">" +
        base64("%PDF-1.4\n") +
        "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>"
        "<cac:AdditionalDocumentReference><cbc:ID>Z-2</cbc:ID>"
        "<cac:Attachment><cbc:EmbeddedDocumentBinaryObject mimeCode=\"text/html\" filename=\"seite.html\">" +
        base64("<script>") +
        "</cbc:EmbeddedDocumentBinaryObject></cac:Attachment></cac:AdditionalDocumentReference>"
        "<cac:AdditionalDocumentReference><cbc:ID>Z-3</cbc:ID>"
        "<cac:Attachment><cac:ExternalReference><cbc:URI>https://example.org/z3</cbc:URI></cac:ExternalReference></cac:Attachment>"
        "</cac:AdditionalDocumentReference>";
    // Inserted ahead of the supplier party; if the sample lacked that element, find would return
    // npos and std::string::insert would throw std::out_of_range.
    xml.insert(xml.find("<cac:AccountingSupplierParty>"), documents);
    const einvoice::IsoCodeNames names("/usr/share");
    const explorer::TInvoiceReading reading = explorer::ReadInvoiceXml(xml, &names);
    ASSERT_TRUE(reading.invoice) << reading.refusal.toStdString();
    // All three references count as documents, the external one too; they differ only in the links
    // the HTML gives them.
    ASSERT_EQ(reading.documents.size(), 3u);
    // Index 0 gets an open link, index 1 one as well although its type is refused only when
    // opened, and index 2, with no bytes, none.
    EXPECT_TRUE(reading.html.contains(QStringLiteral("<a href=\"anlage:0\">Öffnen</a>"))) << reading.html.toStdString();
    EXPECT_TRUE(reading.html.contains(QStringLiteral("anlage:1")));
    EXPECT_FALSE(reading.html.contains(QStringLiteral("anlage:2"))) << "a referenced document has nothing to open";

    explorer::TPreviewInvoiceView view(nullptr);
    QStringList opened, said;
    // The view is given its folder and two callbacks, so an opened document is recorded instead of
    // launched and status messages are collected.
    view.DocumentFolder = [&] { return dir / "open"; };
    view.OnOpen = [&](const QString &path) { opened << path; };
    view.OnStatus = [&](const QString &html) { said << html; };
    // Show hands the view the reading's documents; a click before it would have nothing to open.
    view.Show(reading);
    // Emitting anchorClicked directly acts as a click on the link.
    emit view.Browser()->anchorClicked(QUrl(QStringLiteral("anlage:0")));
    ASSERT_EQ(opened.size(), 1);
    // The written file keeps the name the invoice gave it.
    EXPECT_TRUE(opened.front().endsWith(QStringLiteral("/stunden.pdf")));
    EXPECT_EQ(testsupport::readFile(opened.front().toStdString()), "%PDF-1.4\n");
    // The refused HTML and a foreign web link both open nothing: the count stays at one, and only
    // the refusal sends a status message.
    emit view.Browser()->anchorClicked(QUrl(QStringLiteral("anlage:1")));
    emit view.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/z3")));
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains(QStringLiteral("text/html"))) << said.front().toStdString();
    // Another file shown: the documents of the one before are gone with it.
    view.Clear();
    // After Clear the view holds no documents, so opening index 0 writes and opens nothing.
    view.OpenDocument(0);
    EXPECT_EQ(opened.size(), 1);
}

}  // namespace
