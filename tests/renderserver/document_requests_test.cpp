/*
 * Drives the render server's document requests the way a client sends them, against a three-page
 * fixture PDF and a server form on a socket. Kinds answered on the connection go through
 * DocumentAsk, and their answer bytes are written to the temp file by the helper. Thumbnails and
 * page images are posted to the queue, waited for through the done-list, and fetched by a poll.
 * The tests read the answer files back with the protocol's readers to check words, links,
 * attachments, thumbnails, failures and the order the queue serves work in. The reader tests check
 * that an opening is reused only for the same, unchanged file.
 */
#include "foundation/document_protocol.h"
#include "foundation/render_protocol.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/writer/pdf_writer_document.h"
#include "platform/clock.h"
#include "renderserver/post_queue.h"
#include "renderserver/render_server.h"
#include "renderserver/thumbnail_renderer.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace renderserver;
using foundation::DocumentRequest;
using foundation::DocumentRequestKind;
using foundation::LinkKind;
using foundation::RenderRequest;
using foundation::TMessageData;
using foundation::TStreamStorage;
namespace rv = foundation::render_value;

const std::string kInvoiceXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\">"
    "<rsm:ExchangedDocument><ram:ID xmlns:ram=\"x\">RE-4711</ram:ID></rsm:ExchangedDocument>"
    "</rsm:CrossIndustryInvoice>\n";

// Compresses with zlib's one-shot compress into a buffer of compressBound bytes, then trims it to
// the size compress writes back. The result is a zlib stream, the form a FlateDecode filter reads.
std::string deflate(const std::string &data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    // compressBound is zlib's worst-case size for this input, so the output always fits.
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Three pages: known words and every kind of link on page 1, a font without ascent and descent
// on page 2, page 3 turned a quarter; an
// invoice XML embedded (Flate-coded) through the Names tree.
std::string fixturePdf() {
    // Text starts 72 pt from the left. The baselines are 700 for "Rechnung Nr", 680 for "4711" (20
    // pt lower), 600 and 500. In the TJ arrays, 50 thousandths of an em tightens "Kern", and -400
    // opens a gap of 4.8 pt at 12 pt between "Wort" and "zwei".
    const std::string content = "BT /F1 12 Tf 72 700 Td (Rechnung Nr) Tj 0 -20 Td (4711) Tj ET\n"
                                "BT /F1 12 Tf 72 600 Td [(Ke) 50 (rn)] TJ ET\n"
                                "BT /F1 12 Tf 72 500 Td [(Wort) -400 (zwei)] TJ ET\n";
    // The stored stream is the compressed form, and its /Length below counts compressed bytes; the
    // attachment test expects the size of the decoded XML.
    const std::string xml = deflate(kInvoiceXml);
    // Objects are numbered from 1 in list order, so "3 0 R" is the third string. Page 1's
    // annotations 8 to 11, 16 and 17 are listed in the order the links test expects back. Page 3
    // (object 5) has no contents, so it has no words.
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 12 0 R /EmbeddedFiles 13 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> "
        "/Annots [8 0 R 9 0 R 10 0 R 11 0 R 16 0 R 17 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 18 0 R /Resources << /Font << /F2 19 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Rotate 90 >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 100 172 120] /Dest [5 0 R /XYZ 0 0 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 130 172 150] /A << /S /URI /URI (https://example.org/a) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 160 172 180] /A << /S /URI "
        "/URI (mailto:a@example.org?attach=/etc/passwd&subject=Hi) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 100 400 120] /Dest (kapitel2) >>",
        "<< /Names [(kapitel2) [4 0 R /Fit]] >>",
        "<< /Names [(factur-x.xml) 14 0 R] >>",
        "<< /Type /Filespec /F (factur-x.xml) /UF (factur-x.xml) /Desc (Rechnung) /EF << /F 15 0 R >> >>",
        "<< /Type /EmbeddedFile /Subtype /text#2Fxml /Filter /FlateDecode /Length " + std::to_string(xml.size()) +
            " >>\nstream\n" + xml + "\nendstream",
        "<< /Type /Annot /Subtype /Link /Rect [300 130 400 150] /A << /S /Launch /F (calc.exe) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 160 400 180] /A << /S /Named /N /LastPage >> >>",
        "<< /Length 36 >>\nstream\nBT /F2 10 Tf 72 700 Td (flach) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 20 0 R >>",
        // A font that states neither ascent nor descent, as some TeX output does.
        "<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /Ascent 0 /Descent 0 /FontBBox [0 0 0 0] >>",
    });
}

// Each test gets a temp dir holding the fixture PDF, a cache directory for answer files, and a
// manual clock installed for the test's lifetime. It also gets a post queue and a server form
// whose page renderer only records the page asked for. Members are built in declaration order, so
// dir, socket, pdf and cache exist before the form and before the constructor body runs.
class DocumentRequestsTest : public testing::Test {
protected:
    DocumentRequestsTest() {
        // start reads pdf each time a request is built, so tests can overwrite or reassign pdf
        // before they ask.
        testsupport::writeFile(pdf, fixturePdf());
        std::filesystem::create_directories(cache);
        EXPECT_TRUE(form.FormCreate(socket));
    }

    // The render request's values are written first, then the document request adds its own to the
    // same storage, so one message carries both.
    TStreamStorage start(const std::string &temp, DocumentRequest kind, int page = 1, const std::string &password = {}) {
        RenderRequest request;
        request.StartRender = true;
        request.PDFFileName = pdf.string();
        request.CurrentPage = page;
        request.TempFileName = temp;
        request.Password = password;
        TStreamStorage values = request.Write();
        kind.AddTo(values);
        return values;
    }

    // Asks as the explorer does and gives what a poll would: a thumbnail through the queue; any
    // other kind on its connection, its answer kept in temp for the test to read.
    TStreamStorage ask(const std::string &temp, DocumentRequest kind, int page = 1, const std::string &password = {}) {
        TMessageData reply;
        // A kind answered on the connection gets its answer in the reply at once. With no Answer
        // value, the reply is returned as it is, errors included. Otherwise the bytes go to temp
        // and a poll reply is built for them, so both paths give the caller the same shape of
        // result.
        if (foundation::AnsweredOnConnection(kind.kind)) {
            form.DocumentAsk({"", start(temp, kind, page, password)}, reply);
            if (!reply.Data.Exists(rv::Answer))
                return reply.Data;
            const std::vector<std::uint8_t> answer = reply.Data.ReadStream(rv::Answer);
            testsupport::writeFile(temp, std::string(answer.begin(), answer.end()));
            return foundation::RenderPollReply(temp);
        }
        // Queued kinds finish on the queue: the Qt event loop is turned in 5 ms steps until the
        // done-list has an entry, and the result is then fetched by a poll.
        form.HandleExecuteRequest({"", start(temp, kind, page, password)}, reply);
        while (form.DoneList().Count() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pollReply(temp);
    }

    TStreamStorage pollReply(const std::string &temp) {
        // A poll is a render request with only a temp file name; the server answers with what it
        // holds for that name.
        RenderRequest poll;
        poll.TempFileName = temp;
        TMessageData reply;
        form.HandleExecuteRequest({"", poll.Write()}, reply);
        return reply.Data;
    }

    testsupport::TempDir dir;
    std::filesystem::path socket = dir / "server";
    std::filesystem::path pdf = dir / "doc.pdf";
    std::string cache = (dir / "cache").string();
    // The manual clock stays installed as the process clock while scoped lives; time moves only if
    // the test moves it.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    PostQueue queue;
    // The form's page-image renderer records each page number asked for and returns a fixed
    // PageImage, so no page is really drawn.
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form{
        [this](const std::string &, int page, int, int, const std::string &) {
            rendered.push_back(page);
            return PageImage{"jpeg", "", ""};
        }};
    std::vector<int> rendered;
};

TEST_F(DocumentRequestsTest, WordsComeInReadingOrderWithTheirBoxesInPoints) {
    const std::string temp = cache + "/words";
    // Page 1 up to lastPage 3 asks for all three pages, so three PageWords come back.
    const TStreamStorage reply = ask(temp, {.kind = DocumentRequestKind::Words, .lastPage = 3});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), temp) << reply.ReadString(rv::Error);
    const auto pages = foundation::ReadPageWords(testsupport::readFile(temp));
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 3u);
    const foundation::PageWords &page = (*pages)[0];
    // The geometry is the MediaBox inherited from the Pages node, 612 by 792, with no rotation.
    EXPECT_EQ(page.geometry, (foundation::PageGeometry{612, 792, 0}));
    EXPECT_EQ((*pages)[2].geometry.rotate, 90);
    // Page 3 has no content stream, so it is listed with an empty word list.
    EXPECT_TRUE((*pages)[2].words.empty());
    std::vector<std::pair<std::string, int>> words;
    for (const auto &w : page.words)
        words.emplace_back(w.text, w.line);
    // A kerned word drawn in two pieces is one word; a wide TJ gap parts two.
    const std::vector<std::pair<std::string, int>> expected{{"Rechnung", 0}, {"Nr", 0}, {"4711", 1},
                                                            {"Kern", 2},     {"Wort", 3}, {"zwei", 3}};
    EXPECT_EQ(words, expected);
    // "Rechnung" in 12 pt Helvetica: 4558/1000 em wide, baseline 92 pt below the top.
    const foundation::DocRect &box = page.words[0].box;
    EXPECT_NEAR(box.x0, 72, 0.01);
    // The width is 4558/1000 × 12 = 54.696 pt, so x1 = 126.696.
    EXPECT_NEAR(box.x1, 72 + 54.696, 0.01);
    // The box reaches more than 8 pt above the baseline and less than 4 pt below it.
    EXPECT_LT(box.y0, 92 - 8);
    EXPECT_GT(box.y1, 92);
    EXPECT_LT(box.y1, 92 + 4);
    // Words of a font without ascent and descent still have a height: 0.95 em up, 0.35 em down.
    ASSERT_EQ((*pages)[1].words.size(), 1u);
    const foundation::DocRect &flat = (*pages)[1].words[0].box;
    // The fallback for 10 pt "flach" gives y0 = 92 - 0.95 × 10 = 82.5 and y1 = 92 + 0.35 × 10 =
    // 95.5.
    EXPECT_NEAR(flat.y0, 92 - 9.5, 0.01);
    EXPECT_NEAR(flat.y1, 92 + 3.5, 0.01);
}

TEST_F(DocumentRequestsTest, LinksGiveTheirRectanglesAndResolvedTargets) {
    const std::string temp = cache + "/links";
    const TStreamStorage reply = ask(temp, {.kind = DocumentRequestKind::Links});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), temp) << reply.ReadString(rv::Error);
    const auto links = foundation::ReadPageLinks(testsupport::readFile(temp));
    ASSERT_TRUE(links);
    // The six annotations of page 1 come back in /Annots order.
    ASSERT_EQ(links->links.size(), 6u);
    const struct {
        LinkKind kind;
        std::string uri;
        int page;
    } expected[] = {
        {LinkKind::Page, "", 3},
        {LinkKind::Uri, "https://example.org/a", 0},
        {LinkKind::Uri, "mailto:a@example.org?attach=/etc/passwd&subject=Hi", 0},
        {LinkKind::Page, "", 2},  // a named destination through the Names tree
        {LinkKind::Launch, "", 0},
        {LinkKind::Page, "", 3},  // the named action LastPage
    };
    // Pages are 1-based. Annotation 8's /Dest names object 5, the third page. "kapitel2" resolves
    // through the Dests name tree to object 4, page 2, and LastPage gives 3, the page count. The
    // mailto URI comes back with its query unchanged, and the Launch action carries neither a URI
    // nor a page.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(links->links[i].kind, expected[i].kind) << i;
        EXPECT_EQ(links->links[i].uri, expected[i].uri) << i;
        EXPECT_EQ(links->links[i].page, expected[i].page) << i;
    }
    // Rect [72 100 172 120] is flipped to top-left coordinates: y0 = 792 - 120 = 672 and y1 = 792
    // - 100 = 692.
    EXPECT_EQ(links->links[0].box, (foundation::DocRect{72, 792 - 120, 172, 792 - 100}));
}

TEST_F(DocumentRequestsTest, AttachmentsAreListedAndTheirBytesMatchQpdf) {
    const std::string list = cache + "/list";
    TStreamStorage reply = ask(list, {.kind = DocumentRequestKind::Attachments});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), list) << reply.ReadString(rv::Error);
    const auto attachments = foundation::ReadAttachmentList(testsupport::readFile(list));
    ASSERT_TRUE(attachments);
    ASSERT_EQ(attachments->size(), 1u);
    // The size is that of the decoded XML, not of the Flate stream. The type comes from /Subtype
    // text#2Fxml, where #2F is the escaped slash, and the description comes from /Desc.
    EXPECT_EQ((*attachments)[0],
              (foundation::AttachmentInfo{"factur-x.xml", static_cast<std::int64_t>(kInvoiceXml.size()), "text/xml",
                                          "Rechnung"}));

    const std::string bytes = cache + "/att0";
    // The attachment index defaults to 0, the only entry in the list.
    reply = ask(bytes, {.kind = DocumentRequestKind::AttachmentBytes});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), bytes) << reply.ReadString(rv::Error);
    EXPECT_EQ(testsupport::readFile(bytes), kInvoiceXml);
    // When qpdf is found, its extracted bytes are the reference; without it, only the comparison
    // above is made.
    if (testsupport::requireTools({"qpdf"})) {
        const auto shown = dir / "shown";
        ASSERT_EQ(testsupport::runCommand("qpdf --show-attachment=factur-x.xml '" + pdf.string() + "' > '" +
                                          shown.string() + "'"),
                  0);
        EXPECT_EQ(testsupport::readFile(bytes), testsupport::readFile(shown));
    }
    // An index past the list fails with its reason.
    const std::string missing = cache + "/att1";
    // Index 1 is past a list of one.
    reply = ask(missing, {.kind = DocumentRequestKind::AttachmentBytes, .attachment = 1});
    EXPECT_EQ(reply.ReadString(rv::TempFileName), "");
    EXPECT_NE(reply.ReadString(rv::Error), "");
    // A failed request leaves no answer file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DocumentRequestsTest, AnInvoiceOurWriterEmbeddedComesBackByteForByte) {
    const std::string xmlFile = (dir / "factur-x.xml").string();
    testsupport::writeFile(xmlFile, kInvoiceXml);
    // The project's own writer builds a document with one embedded file, read from xmlFile under
    // the name factur-x.xml.
    pdfwriter::TPDFWriterDocument writer;
    writer.SetFileName((dir / "written.pdf").string());
    writer.BeginDoc();
    writer.EmbeddedFiles.push_back({"factur-x.xml", xmlFile, 0});
    writer.EndDoc();
    // pdf now points to the path the writer reports, so the asks below read the written file
    // instead of the fixture.
    pdf = writer.UsedFileName();

    const std::string list = cache + "/list";
    TStreamStorage reply = ask(list, {.kind = DocumentRequestKind::Attachments});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), list) << reply.ReadString(rv::Error);
    const auto attachments = foundation::ReadAttachmentList(testsupport::readFile(list));
    ASSERT_TRUE(attachments);
    ASSERT_EQ(attachments->size(), 1u);
    // Only the name and the size are compared, not the whole AttachmentInfo as in the fixture
    // test.
    EXPECT_EQ((*attachments)[0].name, "factur-x.xml");
    EXPECT_EQ((*attachments)[0].size, static_cast<std::int64_t>(kInvoiceXml.size()));

    const std::string bytes = cache + "/att0";
    reply = ask(bytes, {.kind = DocumentRequestKind::AttachmentBytes});
    ASSERT_EQ(reply.ReadString(rv::TempFileName), bytes) << reply.ReadString(rv::Error);
    EXPECT_EQ(testsupport::readFile(bytes), kInvoiceXml);
    if (testsupport::requireTools({"qpdf"})) {
        const auto shown = dir / "shown";
        ASSERT_EQ(testsupport::runCommand("qpdf --show-attachment=factur-x.xml '" + pdf.string() + "' > '" +
                                          shown.string() + "'"),
                  0);
        EXPECT_EQ(testsupport::readFile(bytes), testsupport::readFile(shown));
    }
}

TEST_F(DocumentRequestsTest, AnEncryptedFileAnswersWithThePasswordTheRequestCarries) {
    // Without qpdf the test returns at once.
    if (!testsupport::requireTools({"qpdf"}))
        return;
    const auto encrypted = dir / "locked.pdf";
    // qpdf writes a copy encrypted with a user password, an owner password and a 256-bit key.
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt geheim owner 256 -- '" + pdf.string() + "' '" +
                                      encrypted.string() + "'"),
              0);
    pdf = encrypted;
    const std::string refused = cache + "/refused";
    // Without a password, RenderFailureOf reads the failure as PasswordNeeded rather than as a
    // general error.
    const TStreamStorage without = ask(refused, {.kind = DocumentRequestKind::Attachments});
    EXPECT_EQ(without.ReadString(rv::TempFileName), "");
    EXPECT_EQ(foundation::RenderFailureOf(without), foundation::RenderFailure::PasswordNeeded);

    const std::string opened = cache + "/opened";
    // The user password, carried as the request's password, opens the file, and its words read as
    // they do in the plain fixture.
    ASSERT_EQ(ask(opened, {.kind = DocumentRequestKind::Words, .lastPage = 1}, 1, "geheim").ReadString(rv::TempFileName), opened);
    const auto pages = foundation::ReadPageWords(testsupport::readFile(opened));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->at(0).words.at(0).text, "Rechnung");
}

// The words of a find come in many requests: the file's opening is kept for the next one while
// the file is unchanged, and a file written anew is opened anew.
TEST(DocumentReaderTest, AnUnchangedFilesOpeningServesTheNextRequestAndAChangedFileIsOpenedAgain) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "doc.pdf", other = dir / "other.pdf";
    // Each file's only word names it, so the first word read shows which file, or which opening,
    // served the request.
    const auto onePage = [](const std::string &word) {
        return testsupport::pdfOfPages({"BT /F1 12 Tf 72 200 Td (" + word + ") Tj ET"});
    };
    testsupport::writeFile(file, onePage("Rechnung"));
    testsupport::writeFile(other, onePage("Mahnung"));
    // The reader and the test share this store of up to two openings; Count reports how many are
    // held.
    const auto kept = std::make_shared<OpenDocuments>(2);
    const DocumentReader reader = PDFDocumentReader(kept);
    // Reads the words of page 1 of file through the reader and gives the first one, or an empty
    // string when nothing came back.
    const auto firstWord = [&] {
        const DocumentAnswer answer = reader(file.string(), "", 1, {.kind = DocumentRequestKind::Words, .lastPage = 1});
        EXPECT_EQ(answer.errorText, "");
        const auto pages = foundation::ReadPageWords(answer.bytes);
        return pages && !pages->empty() && !pages->front().words.empty() ? pages->front().words.front().text
                                                                         : std::string();
    };
    EXPECT_EQ(firstWord(), "Rechnung");
    // After one request, the opening of file is held under file's identity.
    ASSERT_EQ(kept->Count(), 1u);
    // The kept opening stands in for one of another file: the next request reads through it.
    const std::optional<FileIdentity> identity = IdentityOf(file.string(), "");
    ASSERT_TRUE(identity);
    // Take removes the held opening, and Give puts an opening of other in its place under file's
    // identity. Since file is unchanged, the next request reads through that opening and finds
    // "Mahnung", which shows the held opening is used without opening the file again.
    ASSERT_NE(kept->Take(*identity), nullptr);
    kept->Give(*identity, std::make_unique<pdf::TSmartPDFLink>(other, "", true));
    EXPECT_EQ(firstWord(), "Mahnung");
    // The count stays 1: the reader hands the opening back after use.
    EXPECT_EQ(kept->Count(), 1u);
    // Another file renamed over it is read, not the opening kept for the one before.
    testsupport::writeFile(other, onePage("Angebot"));
    // After the rename, a different file stands at the same path; the opening held for the old one
    // is not used, and "Angebot" is read.
    std::filesystem::rename(other, file);
    EXPECT_EQ(firstWord(), "Angebot");
    // A file that does not open is not kept.
    testsupport::writeFile(file, "%PDF-1.4 damaged");
    // The store is cleared before the damaged read, so the count after it shows that nothing was
    // kept from the failed opening.
    kept->Forget();
    EXPECT_NE(reader(file.string(), "", 1, {.kind = DocumentRequestKind::Words, .lastPage = 1}).errorText, "");
    EXPECT_EQ(kept->Count(), 0u);
}

// The page strip asks for a picture of every page of one file: a thumbnail's opening is kept for
// the next, as the words' is.
TEST(DocumentReaderTest, AThumbnailsOpeningServesTheNextThumbnailOfTheFile) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir / "one.pdf", other = dir / "two.pdf";
    // file has one page and other has two, so the page count shows which opening drew the
    // thumbnail.
    testsupport::writeFile(file, testsupport::emptyPagesPdf(1));
    testsupport::writeFile(other, testsupport::emptyPagesPdf(2));
    OpenDocuments kept(4);
    EXPECT_EQ(RenderThumbnail(file.string(), 64, 1, &kept).errorText, "");
    ASSERT_EQ(kept.Count(), 1u);
    // Page 2 of a one-page file fails, and an opening of file is still held afterwards.
    EXPECT_NE(RenderThumbnail(file.string(), 64, 2, &kept).errorText, "") << "the file has one page";
    // The kept opening stands in for one of a file of two pages: the next thumbnail is drawn from it.
    const std::optional<FileIdentity> identity = IdentityOf(file.string(), "");
    ASSERT_TRUE(identity);
    ASSERT_NE(kept.Take(*identity), nullptr);
    kept.Give(*identity, std::make_unique<pdf::TSmartPDFLink>(other, "", true));
    // Page 2 now succeeds only because the held two-page opening of other answers for file.
    EXPECT_EQ(RenderThumbnail(file.string(), 64, 2, &kept).errorText, "");
}

TEST_F(DocumentRequestsTest, TreesAndDestinationsThatLoopEndWithoutATarget) {
    // A name tree whose kid is itself, and a destination name that names itself.
    testsupport::writeFile(pdf, testsupport::pdfOfObjects({
                                    "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 4 0 R /EmbeddedFiles 5 0 R >> >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /Annots [6 0 R 6 0 R] >>",
                                    "<< /Names [(a) (a)] /Kids [4 0 R] >>",
                                    "<< /Kids [5 0 R 5 0 R] >>",
                                    "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest (a) >>",
                                }));
    const std::string links = cache + "/links";
    ASSERT_EQ(ask(links, {.kind = DocumentRequestKind::Links}).ReadString(rv::TempFileName), links);
    const auto read = foundation::ReadPageLinks(testsupport::readFile(links));
    ASSERT_TRUE(read);
    // Both /Annots entries come back, and the lookup that loops ends in kind Other.
    ASSERT_EQ(read->links.size(), 2u);
    EXPECT_EQ(read->links[0].kind, LinkKind::Other);
    const std::string list = cache + "/list";
    ASSERT_EQ(ask(list, {.kind = DocumentRequestKind::Attachments}).ReadString(rv::TempFileName), list);
    // The looping EmbeddedFiles tree gives an empty list, not an error.
    EXPECT_EQ(foundation::ReadAttachmentList(testsupport::readFile(list)), std::vector<foundation::AttachmentInfo>{});
}

TEST_F(DocumentRequestsTest, UnknownKindsAndMissingPagesFailWithAReason) {
    // The request starts with a default DocumentRequest, and its kind value is then overwritten
    // with 99, which the test treats as no known kind.
    TStreamStorage values = start(cache + "/x", {});
    values.WriteInteger(rv::Kind, 99);
    TMessageData reply;
    form.HandleExecuteRequest({"", values}, reply);
    // The failure is reported through a poll on the request's temp name, and nothing is left
    // waiting in the queue.
    EXPECT_NE(pollReply(cache + "/x").ReadString(rv::Error), "");
    EXPECT_EQ(queue.Thread().PendingCount(), 0);
    // A kind answered on its connection is not queued as a start request.
    form.HandleExecuteRequest({"", start(cache + "/y", {.kind = DocumentRequestKind::Outline})}, reply);
    EXPECT_NE(pollReply(cache + "/y").ReadString(rv::Error), "");
    EXPECT_EQ(queue.Thread().PendingCount(), 0);

    // Page 9 is past the three-page fixture: both Words and Links fail with a reason and name no
    // answer file.
    for (const DocumentRequest &kind : {DocumentRequest{.kind = DocumentRequestKind::Words},
                                       DocumentRequest{.kind = DocumentRequestKind::Links}}) {
        const std::string temp = cache + "/p" + std::to_string(static_cast<int>(kind.kind));
        const TStreamStorage failed = ask(temp, kind, 9);
        EXPECT_EQ(failed.ReadString(rv::TempFileName), "");
        EXPECT_NE(failed.ReadString(rv::Error), "");
    }
}

}  // namespace

namespace {

// One page whose left half is black: w x h points, turned by rotate.
std::string halfBlackPdf(int w, int h, int rotate = 0) {
    // The filled rectangle spans x from 0 to w/2 (integer division, so 612 gives 306) over the
    // full height, in the default black.
    const std::string content = "0 0 " + std::to_string(w / 2) + " " + std::to_string(h) + " re f\n";
    return testsupport::pdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) +
            "] /Rotate " + std::to_string(rotate) + " /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

TEST_F(DocumentRequestsTest, AThumbnailIsPageOneAsAPngFittedToItsLongerSide) {
    const struct {
        int w, h, rotate, size;
        int width, height;  // of the PNG
        bool blackOnTheLeft;  // else on top: a quarter turn clockwise
    } cases[] = {
        {612, 792, 0, 256, 198, 256, true},
        {612, 792, 0, 128, 99, 128, true},
        {842, 595, 0, 256, 256, 181, true},
        {612, 792, 90, 256, 256, 198, false},
        {2000, 4, 0, 128, 128, 1, true},
    };
    // The longer shown side is scaled to size. For example, 612×792 at 256 gives 256 × 612/792 ≈
    // 197.8, so 198 by 256, and at 128 it gives 99 by 128. 842×595 gives 256 by 180.9, so 181.
    // With rotate 90 the sides swap to 792×612, giving 256 by 198. 2000×4 at 128 gives 0.256 and
    // is kept at 1 pixel.
    for (const auto &c : cases) {
        testsupport::writeFile(pdf, halfBlackPdf(c.w, c.h, c.rotate));
        // Width, rotation and size go into the name, so each case writes its own file.
        const std::string temp = cache + "/t" + std::to_string(c.w) + "-" + std::to_string(c.rotate) + "-" +
                                 std::to_string(c.size) + ".png";
        ASSERT_EQ(ask(temp, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = c.size}).ReadString(rv::TempFileName), temp);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(temp), "PNG")) << temp;
        EXPECT_EQ(image.width(), c.width) << temp;
        EXPECT_EQ(image.height(), c.height) << temp;
        // Only the 2000×4 case, 1 pixel high, is too small to probe.
        if (image.height() < 8)
            continue;
        // Probes sit 2 or 3 pixels inside the edges, away from blending at the border. Turned a
        // quarter clockwise, the page's left half becomes the top half.
        const QPoint black = c.blackOnTheLeft ? QPoint(2, image.height() / 2) : QPoint(image.width() / 2, 2);
        const QPoint white = c.blackOnTheLeft ? QPoint(image.width() - 3, image.height() / 2)
                                              : QPoint(image.width() / 2, image.height() - 3);
        // A gray value below 40 counts as black, and one above 215 counts as white.
        EXPECT_LT(qGray(image.pixel(black)), 40) << temp;
        EXPECT_GT(qGray(image.pixel(white)), 215) << temp;
    }
    // Thumbnails take their own path and never reach the page-image renderer the fixture records.
    EXPECT_TRUE(rendered.empty()) << "thumbnails are no page-image renders";
}

// The page strip's pictures: any page by its number, fitted as that page is shaped and turned; a
// page the file does not have fails.
TEST_F(DocumentRequestsTest, AThumbnailOfAnotherPageIsThatPage) {
    const std::string black = "0 0 100 400 re f\n";
    testsupport::writeFile(pdf, testsupport::pdfOfObjects({
                                    "<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] /Rotate 90 /Contents 6 0 R >>",
                                    "<< /Length " + std::to_string(black.size()) + " >>\nstream\n" + black + "endstream",
                                }));
    const struct {
        int page;
        int width, height;  // 0: fails
    } cases[] = {{0, 96, 128}, {1, 96, 128}, {2, 128, 64}, {3, 128, 64}, {4, 0, 0}, {-1, 96, 128}};
    // Size 128 fits the longer shown side. Page 1, 300×400, gives 96×128. Page 2, 400×200, gives
    // 128×64. Page 3, 200×400 turned 90, shows as 400×200 and gives 128×64. Pages 0 and -1 give
    // page 1's size, and page 4, past the end, fails.
    for (const auto &c : cases) {
        const std::string temp = cache + "/p" + std::to_string(c.page) + ".png";
        const TStreamStorage reply = ask(temp, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128}, c.page);
        if (c.width == 0) {
            EXPECT_EQ(reply.ReadString(rv::TempFileName), "") << c.page;
            // The server's exact wording for a missing page is checked.
            EXPECT_EQ(reply.ReadString(rv::Error), "Die PDF-Datei hat diese Seite nicht.") << c.page;
            continue;
        }
        ASSERT_EQ(reply.ReadString(rv::TempFileName), temp) << reply.ReadString(rv::Error);
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(temp), "PNG")) << temp;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.page;
        // Page 3's left half is black; turned a quarter clockwise it is the top half.
        if (c.page == 3) {
            EXPECT_LT(qGray(image.pixel(image.width() / 2, 2)), 40);
            EXPECT_GT(qGray(image.pixel(image.width() / 2, image.height() - 3)), 215);
        }
    }
}

TEST_F(DocumentRequestsTest, AThumbnailOfAFileThatNeedsAPasswordFailsEvenWithThePassword) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    const auto encrypted = dir / "locked.pdf";
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt geheim owner 256 -- '" + pdf.string() + "' '" +
                                      encrypted.string() + "'"),
              0);
    pdf = encrypted;
    const std::string temp = cache + "/locked.png";
    // Even with the right password in the request, the thumbnail fails as PasswordNeeded and
    // writes no file.
    const TStreamStorage reply = ask(temp, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128}, 1, "geheim");
    EXPECT_EQ(reply.ReadString(rv::TempFileName), "");
    EXPECT_EQ(foundation::RenderFailureOf(reply), foundation::RenderFailure::PasswordNeeded);
    EXPECT_FALSE(std::filesystem::exists(temp));

    // A file cut off inside its catalog fails with some error and again leaves no file.
    testsupport::writeFile(pdf, "%PDF-1.4\n1 0 obj << /Type /Catalog");
    const std::string damaged = cache + "/damaged.png";
    EXPECT_NE(ask(damaged, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128}).ReadString(rv::Error), "");
    EXPECT_FALSE(std::filesystem::exists(damaged));
}

// A page the renderer stops at its work budget: the server's own words, as for a page image.
TEST_F(DocumentRequestsTest, AThumbnailStoppedAtTheBudgetSaysSoInTheServersWords) {
    // A 0.00001 pt dash along a stroke about 102 pt long is some ten million dash segments, which
    // the server stops at its work budget.
    const std::string content = "[0.00001] 0 d 0 0 m 72 72 l S";
    testsupport::writeFile(pdf, testsupport::pdfOfObjects({
                                    "<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>",
                                    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                        "\nendstream",
                                }));
    const std::string temp = cache + "/dashes.png";
    // The exact message is checked, the same wording the server uses for a page image.
    EXPECT_EQ(ask(temp, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128}).ReadString(rv::Error),
              "Die Seite kann nicht gezeigt werden: Sie braucht mehr Rechenarbeit, als eine Darstellung leisten darf.");
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(DocumentRequestsTest, ThumbnailsWaitingBackToBackAreMadeInOneTurnOfTheQueue) {
    TMessageData reply;
    // All three thumbnails are posted before the event loop first runs.
    for (const char *name : {"/r1", "/r2", "/r3"})
        form.HandleExecuteRequest({"", start(cache + name, {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128})}, reply);
    // The test's clock stands still, so the turn's slice never ends: one dispatch makes all three.
    while (form.DoneList().Count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The first dispatch the loop waits for has made all three, not one per turn.
    EXPECT_EQ(form.DoneList().Count(), 3);
}

TEST_F(DocumentRequestsTest, ThumbnailsWaitBehindPages) {
    RenderRequest page;
    page.StartRender = true;
    page.PDFFileName = pdf.string();
    page.CurrentPage = 1;
    page.TempFileName = cache + "/page.jpg";
    // Everything is queued before the queue's next cycle; the order of service is in the done-list.
    TMessageData reply;
    // Two thumbnails are posted before the page request, yet the page is expected first among
    // those still waiting.
    form.HandleExecuteRequest({"", start(cache + "/t1", {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128})}, reply);
    form.HandleExecuteRequest({"", start(cache + "/t2", {.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = 128})}, reply);
    form.HandleExecuteRequest({"", page.Write()}, reply);
    std::vector<std::string> order;
    // The pending deque is handed to the lambda; each item's Obj holds the posted TStreamStorage,
    // which is read back for its temp name.
    PostQueue::Instance().Thread().EditPending([&](std::deque<std::unique_ptr<TPostQueueItem>> &pending) {
        for (const auto &item : pending)
            order.push_back(std::any_cast<TStreamStorage>(item->Obj).ReadString(rv::TempFileName));
    });
    const std::vector<std::string> expected{cache + "/page.jpg", cache + "/t1", cache + "/t2"};
    // The queue's thread may already have taken the request it found first (on a busy machine, more
    // than one cycle can pass while these are posted): what still waits keeps this order.
    ASSERT_FALSE(order.empty());
    // The waiting names must appear in expected's order: each find starts where the last match
    // was, so a name out of order drives next to the end. For example, {t1, t2} matches at index 1
    // and then 2, but {t2, t1} matches t2 at 2 and then finds no t1.
    auto next = expected.begin();
    for (const std::string &waiting : order)
        next = std::find(next, expected.end(), waiting);
    EXPECT_NE(next, expected.end()) << "out of order: " << testing::PrintToString(order);
}

TEST(ThumbnailRunTest, APageAskedForWhileThumbnailsAreMadeComesBeforeTheThumbnailsStillWaiting) {
    testsupport::TempDir dir;
    const std::string pdf = (dir / "doc.pdf").string();
    testsupport::writeFile(pdf, halfBlackPdf(200, 100));
    const std::string cache = (dir / "cache").string();
    std::filesystem::create_directories(cache);
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    PostQueue queue;
    RenderRequest page;
    page.StartRender = true;
    page.PDFFileName = pdf;
    page.CurrentPage = 1;
    page.TempFileName = cache + "/page.jpg";
    std::mutex mutex;
    std::vector<std::string> order;
    // server is set once the form exists, so the thumbnail callback can post the page request
    // while the first thumbnail is being made.
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA *server = nullptr;
    // Appends under a mutex because thumbnail workers call it from their own threads, and returns
    // the new count, so 1 marks the first entry.
    const auto note = [&](const std::string &what) {
        std::lock_guard lock(mutex);
        order.push_back(what);
        return order.size();
    };
    // The process is past its memory cap, so the four threads make one thumbnail at a time: the
    // page asked for while the first is made must come next.
    constexpr std::size_t MB = std::size_t{1} << 20;
    // The page renderer notes "page", and the document reader notes each thumbnail's size; on its
    // first call it posts the page request. ThumbnailWork sets four threads and the memory figures
    // under which, as the comment above says, only one thumbnail is made at a time.
    TIPCServerFrm6A6FA973FAE14DBD8AAF6F490E284CAA form{
        [&](const std::string &, int, int, int, const std::string &) {
            note("page");
            return PageImage{"jpeg", "", ""};
        },
        {},
        [&](const std::string &, const std::string &, int, const DocumentRequest &request) {
            if (note("thumbnail " + std::to_string(request.thumbnailSize)) == 1) {
                TMessageData reply;
                server->HandleExecuteRequest({"", page.Write()}, reply);
            }
            return DocumentAnswer{"png", {}};
        },
        ThumbnailWork{4, {300 * MB, 64 * MB, [] { return 400 * MB; }}}};
    server = &form;
    ASSERT_TRUE(form.FormCreate(dir / "server"));
    TMessageData reply;
    // Three thumbnails of the same file and page are posted, with sizes 16, 17 and 18 and a temp
    // name each.
    for (const int size : {16, 17, 18}) {
        RenderRequest request = page;
        request.TempFileName = cache + "/t" + std::to_string(size);
        TStreamStorage values = request.Write();
        DocumentRequest{.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = size}.AddTo(values);
        form.HandleExecuteRequest({"", values}, reply);
    }
    // The test waits for four done entries: the three thumbnails and the page.
    while (form.DoneList().Count() < 4)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    form.FormDestroy();
    // The page, posted while thumbnail 16 was being made, is served before 17 and 18, which were
    // already waiting.
    EXPECT_EQ(order, (std::vector<std::string>{"thumbnail 16", "page", "thumbnail 17", "thumbnail 18"}));
}

}  // namespace
