/*
 * Checks that a PDF document reader sharing its kept openings between two threads gives, for each
 * of six requests on one file, exactly the bytes a fresh reader gives. The expected answers are
 * gathered first, each from a reader with no kept openings. Then both threads ask all six requests
 * five rounds each through one shared reader, and every answer is compared by position with the
 * expected one.
 */
#include "foundation/document_protocol.h"
#include "renderserver/document_reader.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace renderserver;
using foundation::DocumentRequest;
using foundation::DocumentRequestKind;

// Document requests are answered on the pipe server's workers, several at once, also of one file:
// each takes its own opening of it (kept ones are handed to one reader at a time), and the answers
// are those of one reader alone.
TEST(DocumentReaderThreads, TwoThreadsAskOfOneFileAtOnceAndGetTheAnswersOfOne) {
    testsupport::TempDir dir;
    const std::string file = (dir / "doc.pdf").string();
    std::vector<std::string> pages;
    for (int page = 1; page <= 6; ++page)
        pages.push_back("BT /F1 12 Tf 72 200 Td (Seite " + std::to_string(page) + " Rechnung Betrag) Tj ET");
    testsupport::writeFile(file, testsupport::pdfOfPages(pages));
    const struct {
        int page;
        DocumentRequest request;
    } asks[] = {
        {1, {.kind = DocumentRequestKind::Words, .lastPage = 6}},
        {3, {.kind = DocumentRequestKind::Words, .lastPage = 4}},
        {2, {.kind = DocumentRequestKind::Links}},
        {0, {.kind = DocumentRequestKind::Outline}},
        {0, {.kind = DocumentRequestKind::Attachments}},
        {0, {.kind = DocumentRequestKind::Form}},
    };
    std::vector<std::string> expected;
    for (const auto &ask : asks) {
        // A new reader for each ask keeps nothing between asks, so each expected answer comes from
        // a first opening of the file.
        const DocumentAnswer answer = PDFDocumentReader()(file, "", ask.page, ask.request);
        ASSERT_EQ(answer.errorText, "") << static_cast<int>(ask.request.kind);
        expected.push_back(answer.bytes);
    }
    // Both threads use this one reader, which has room for two kept openings; each request takes
    // an opening and hands it back for a later one.
    const DocumentReader shared = PDFDocumentReader(std::make_shared<OpenDocuments>(2));
    std::vector<std::vector<std::string>> got(2);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (const auto &ask : asks)
                    got[t].push_back(shared(file, "", ask.page, ask.request).bytes);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t t = 0; t < got.size(); ++t)
        for (std::size_t i = 0; i < got[t].size(); ++i)
            EXPECT_EQ(got[t][i], expected[i % expected.size()]) << "thread " << t << ", ask " << i;
}

}  // namespace
