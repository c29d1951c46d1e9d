#include "explorer/invoice/invoice_kinds.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/folder_rows.h"
#include "explorer/list/invoice_sort.h"

#include "foundation/render_protocol.h"
#include "foundation/message_data.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using M = explorer::TFolderListModel;

const char *const kUbl = R"(<?xml version="1.0"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
    xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0</cbc:CustomizationID>
  <cbc:ID>U-1</cbc:ID></Invoice>)";
const char *const kCii = R"(<?xml version="1.0"?>
<rsm:CrossIndustryInvoice xmlns:rsm="urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"
    xmlns:ram="urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100">
  <rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:extended</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter></rsm:ExchangedDocumentContext>
  <rsm:ExchangedDocument><ram:ID>C-1</ram:ID></rsm:ExchangedDocument></rsm:CrossIndustryInvoice>)";

// The Details view's rows of a folder with their kinds as the view shows them.
class InvoiceKinds : public testing::Test {
protected:
    void SetUp() override { folder = QString::fromStdString(dir.path().string()) + u'/'; }
    // The text of a column of a row once the kinds asked for have come (the first ask of each
    // row only starts its reading).
    QString shown(M &model, const QString &name, int column) {
        const int row = rows.ShownIndexOf(name);
        EXPECT_GE(row, 0) << name.toStdString();
        model.data(model.index(row, column), Qt::DisplayRole);
        EXPECT_TRUE(QTest::qWaitFor([&] { return kinds->Kind(folder + name, rows.Shown(row).Size, rows.Shown(row).Modified).has_value(); }, 60000))
            << name.toStdString();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    void readFolder() {
        rows.SetStatsWanted(true);
        rows.Read(folder);
    }
    testsupport::TempDir dir;
    QString folder;
    explorer::TFolderRows rows;
    explorer::TInvoiceKinds *kinds = nullptr;
};

// Bare XML invoices are told by their root element, whatever their name; every other file keeps
// its type by name and has no check. A file that changes is read again.
TEST_F(InvoiceKinds, BareUblAndCiiByContentOthersByName) {
    testsupport::writeFile(dir / "rechnung.txt", kUbl);
    testsupport::writeFile(dir / "b.xml", kCii);
    testsupport::writeFile(dir / "c.xml", "<?xml version=\"1.0\"?><note>keine Rechnung</note>");
    testsupport::writeFile(dir / "d.txt", "Text");
    readFolder();
    QObject owner;
    kinds = new explorer::TInvoiceKinds({}, &owner);
    M model(rows, [this] { return folder; }, &owner);
    model.SetInvoiceKinds(kinds);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const struct {
        const char *name;
        const char *type;
        const char *check;
    } cases[] = {
        {"rechnung.txt", "E-Rechnung (XRechnung, UBL)", "ungültig"},
        {"b.xml", "E-Rechnung (ZUGFeRD, EXTENDED)", "ungültig"},
        {"c.xml", nullptr, ""},
        {"d.txt", nullptr, ""},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString byName = explorer::FileTypeName(name);
        EXPECT_EQ(shown(model, name, M::TypeColumn), c.type ? QString::fromUtf8(c.type) : byName) << c.name;
        EXPECT_EQ(shown(model, name, M::CheckColumn), QString::fromUtf8(c.check)) << c.name;
    }
    EXPECT_GE(changed.count(), 2) << "the view hears of the kinds that arrived";
    EXPECT_EQ(model.headerData(M::CheckColumn, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Prüfung"));

    // The same name now holds text: its size and time tell the kind known is old.
    testsupport::writeFile(dir / "rechnung.txt", "keine Rechnung mehr");
    readFolder();
    model.Reset();
    EXPECT_EQ(shown(model, QStringLiteral("rechnung.txt"), M::TypeColumn), explorer::FileTypeName(QStringLiteral("rechnung.txt")));
}

// Sorted by "Prüfung", the folder's files are read and sorted in as their kinds come: valid before
// invalid before no e-invoice, whatever the names; sorted by "Typ", the kinds stand for the type.
TEST_F(InvoiceKinds, SortedByCheckAndTypeAsTheKindsCome) {
    testsupport::writeFile(dir / "z-gueltig.xml", testsupport::readFile(testsupport::dataDir() / "einvoice" / "xrechnung-ubl.xml"));
    testsupport::writeFile(dir / "m-ungueltig.xml", kCii);
    testsupport::writeFile(dir / "a-notiz.txt", "Text");
    readFolder();
    QObject owner;
    kinds = new explorer::TInvoiceKinds({}, &owner);
    int refills = 0;
    new explorer::TInvoiceSort(rows, kinds, [this] { return folder; }, [&] { ++refills; }, &owner);
    const auto names = [this] {
        QStringList shown;
        for (int i = 0; i < rows.ShownCount(); ++i)
            shown << rows.Shown(i).Name;
        return shown;
    };
    rows.SetSort({explorer::TSortColumn::Check, false});
    EXPECT_TRUE(QTest::qWaitFor([&] { return names() == QStringList{"z-gueltig.xml", "m-ungueltig.xml", "a-notiz.txt"}; }, 60000))
        << names().join(u' ').toStdString();
    EXPECT_GE(refills, 1) << "the list is shown again in the new order";
    rows.SetSort({explorer::TSortColumn::Check, true});
    EXPECT_EQ(names(), (QStringList{"a-notiz.txt", "m-ungueltig.xml", "z-gueltig.xml"}));
    // "E-Rechnung (XRechnung, UBL)" < "E-Rechnung (ZUGFeRD, EXTENDED)" < "Einfaches Textdokument".
    rows.SetSort({explorer::TSortColumn::Type, false});
    EXPECT_EQ(names(), (QStringList{"z-gueltig.xml", "m-ungueltig.xml", "a-notiz.txt"}));
}

#ifdef ORVIK_PELMORA
// A PDF our writer made with a Factur-X invoice: its attachments are asked of the real render
// server, and the invoice's file name tells the family its plain profile does not.
TEST_F(InvoiceKinds, AFacturXPdfThroughTheRenderServer) {
    fs::permissions(dir.path(), fs::perms::owner_all);
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    fs::create_directories(dir / "embed");
    fs::create_directories(dir / "docs");
    testsupport::writeFile(dir / "embed" / "factur-x.xml", QByteArray(kCii).replace("#compliant#urn:zugferd.de:2p0:extended", "").toStdString());
    {
        pdfwriter::TPDFWriterDocument writer;
        writer.SetFileName((dir / "docs" / "rechnung.pdf").string());
        writer.BeginDoc();
        writer.EmbeddedFiles.push_back({"factur-x.xml", (dir / "embed" / "factur-x.xml").string(), 0});
        writer.EndDoc();
        ASSERT_EQ(writer.UsedFileName(), (dir / "docs" / "rechnung.pdf").string());
    }
    testsupport::writeFile(dir / "docs" / "leer.pdf", testsupport::emptyPagesPdf(1));
    // A ZUGFeRD 1.0 PDF of an old archive; and a PDF whose first XML attachment is a note, its
    // second the invoice: the candidates are read in turn.
    fs::copy_file(testsupport::dataDir() / "einvoice" / "zugferd1-comfort.xml", dir / "embed" / "ZUGFeRD-invoice.xml");
    testsupport::writeFile(dir / "embed" / "a.xml", "<note>keine Rechnung</note>");
    fs::copy_file(dir / "embed" / "factur-x.xml", dir / "embed" / "b.xml");
    for (const auto &[pdf, files] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"alt.pdf", {"ZUGFeRD-invoice.xml"}}, {"zwei.pdf", {"a.xml", "b.xml"}}}) {
        pdfwriter::TPDFWriterDocument writer;
        writer.SetFileName((dir / "docs" / pdf).string());
        writer.BeginDoc();
        for (const std::string &file : files)
            writer.EmbeddedFiles.push_back({file, (dir / "embed" / file).string(), 0});
        writer.EndDoc();
    }
    folder = QString::fromStdString((dir / "docs").string()) + u'/';
    readFolder();
    QProcess pelmora;
    pelmora.setProcessChannelMode(QProcess::ForwardedChannels);
    pelmora.start(ORVIK_PELMORA, {});
    ASSERT_TRUE(pelmora.waitForStarted());
    // The server starts in its own time.
    const auto serving = [] {
        foundation::RenderRequest poll;
        poll.TempFileName = "/none.jpg";
        platform::ipc::PipeClient client(foundation::RenderServerSocket(platform::RuntimeFolder()));
        return client.Execute(foundation::TMessageData{"", poll.Write()}.ToFrame(), 100, 5000) ==
               platform::ipc::PipeClient::Outcome::Answered;
    };
    for (int i = 0; i < 1200 && !serving(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        QObject owner;
        kinds = new explorer::TInvoiceKinds({}, &owner);
        M model(rows, [this] { return folder; }, &owner);
        model.SetInvoiceKinds(kinds);
        EXPECT_EQ(shown(model, QStringLiteral("rechnung.pdf"), M::TypeColumn), QStringLiteral("E-Rechnung (Factur-X, EN 16931)"));
        EXPECT_EQ(shown(model, QStringLiteral("rechnung.pdf"), M::CheckColumn), QStringLiteral("ungültig"));
        EXPECT_EQ(shown(model, QStringLiteral("alt.pdf"), M::TypeColumn), QStringLiteral("E-Rechnung (ZUGFeRD 1.0)"));
        EXPECT_EQ(shown(model, QStringLiteral("alt.pdf"), M::CheckColumn), QStringLiteral("nicht prüfbar"));
        EXPECT_EQ(shown(model, QStringLiteral("zwei.pdf"), M::TypeColumn), QStringLiteral("E-Rechnung (EN 16931, CII)"));
        EXPECT_EQ(shown(model, QStringLiteral("leer.pdf"), M::TypeColumn), explorer::FileTypeName(QStringLiteral("leer.pdf")));
        EXPECT_EQ(shown(model, QStringLiteral("leer.pdf"), M::CheckColumn), QString());
    }
    pelmora.terminate();
    EXPECT_TRUE(pelmora.waitForFinished(30000));
}
#endif

}  // namespace
