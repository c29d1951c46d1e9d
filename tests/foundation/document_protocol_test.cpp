/*
 * Checks the document protocol's encodings. Words, links and attachment replies must read back
 * equal to what was written, and JSON of the wrong shape must read as nothing. It also checks two
 * helpers: ShownRect, which maps a box onto a turned page, and WordsText, which joins a range of
 * words into text. Last, it checks the DocumentRequest values written into a TStreamStorage, where
 * each kind carries only its own fields and a thumbnail size must lie within bounds.
 */
#include "foundation/document_protocol.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace foundation;

TEST(DocumentProtocol, ReplyFilesReadBackAsWritten) {
    // Page 2 is turned 270 with width and height swapped. Its text holds quotes, a backslash and a
    // tab that the writer must escape. Page 3's first word sets joinsNext, so the optional fourth
    // field of a word entry is exercised too.
    const std::vector<PageWords> words{
        {1, {595.3, 841.9, 0}, {{{72, 80, 120.5, 94}, 0, "Rechnung"}, {{130, 80, 150, 94}, 0, "Nr."}}},
        {2, {841.9, 595.3, 270}, {{{10, 10, 20, 20}, 0, "Größe \"ä\" \\ \t"}}},
        {3, {612, 792, 0}, {{{72, 80, 150, 94}, 0, "Versicherungs", true}, {{72, 100, 120, 114}, 1, "nehmer"}}},
    };
    EXPECT_EQ(ReadPageWords(WritePageWords(words)), words);
    // One link of each kind: a URI with query text, a page target with no URI, and a script link
    // with neither, whose all-zero box must still come back equal.
    const PageLinks links{3, {612, 792, 90},
                          {{{1, 2, 3, 4}, LinkKind::Uri, "mailto:a@b.de?subject=x", 0},
                           {{5, 6, 7, 8}, LinkKind::Page, "", 2},
                           {{0, 0, 0, 0}, LinkKind::JavaScript, "", 0}}};
    EXPECT_EQ(ReadPageLinks(WritePageLinks(links)), links);
    // An attachment with size -1 and empty type and description must come back unchanged, not
    // dropped or defaulted.
    const std::vector<AttachmentInfo> list{{"factur-x.xml", 4711, "text/xml", "Rechnung"}, {"a.bin", -1, "", ""}};
    EXPECT_EQ(ReadAttachmentList(WriteAttachmentList(list)), list);
}

TEST(DocumentProtocol, RepliesOfTheWrongShapeAreRefused) {
    // Each entry has one fault: empty bytes, broken JSON, an object where an array is due, page 0,
    // a rotation that is no quarter turn, a box of three numbers, a word text that is a number,
    // and a join flag of 2.
    const char *const badWords[] = {
        "", "{not json", "{}", "[{\"page\":0,\"w\":1,\"h\":1,\"rot\":0,\"words\":[]}]",
        "[{\"page\":1,\"w\":1,\"h\":1,\"rot\":45,\"words\":[]}]",
        "[{\"page\":1,\"w\":1,\"h\":1,\"rot\":0,\"words\":[[\"a\",0,[3,0,1,1]]]}]",  // x0 > x1
        "[{\"page\":1,\"w\":1,\"h\":1,\"rot\":0,\"words\":[[\"a\",0,[0,0,1]]]}]",
        "[{\"page\":1,\"w\":1,\"h\":1,\"rot\":0,\"words\":[[7,0,[0,0,1,1]]]}]",
        "[{\"page\":1,\"w\":1,\"h\":1,\"rot\":0,\"words\":[[\"a\",0,[0,0,1,1],2]]}]",  // no such join
    };
    for (const char *bytes : badWords)
        EXPECT_FALSE(ReadPageWords(bytes)) << bytes;
    // Link kind 9 lies outside LinkKind. A links reply must be one object, so the array on the
    // next line is refused.
    EXPECT_FALSE(ReadPageLinks("{\"page\":1,\"w\":1,\"h\":1,\"rot\":0,\"links\":[{\"kind\":9,\"box\":[0,0,1,1]}]}"));
    EXPECT_FALSE(ReadPageLinks("[]"));
    // An attachment entry with a size but no name is refused.
    EXPECT_FALSE(ReadAttachmentList("[{\"size\":3}]"));
}

// The words reply is written and read without a tree of JSON values between; what it says must
// not change: text of any bytes, numbers as they were, and JSON of another layout still read.
TEST(DocumentProtocol, WordsRepliesKeepTheirTextAndNumbersAndOtherLayoutsStillRead) {
    const struct {
        std::string text, readBack;
    } texts[] = {
        {"Größe", "Größe"},
        {"\"zitiert\" \\ a/b", "\"zitiert\" \\ a/b"},
        {std::string("Tab\tNeu\nNull") + '\0' + "\x1f", std::string("Tab\tNeu\nNull") + '\0' + "\x1f"},
        {"kaputt\xff\xc3", "kaputt\uFFFD\uFFFD"},
        {"\u2028 \U0001F600", "\u2028 \U0001F600"},
        {"", ""},
    };
    // Each text goes through a full write and read. Invalid UTF-8 bytes come back as one U+FFFD
    // each. NUL, other control characters, U+2028 and a character beyond the BMP survive
    // unchanged.
    for (const auto &c : texts) {
        // Numbers such as 1/3, 1e-7 and 595.27559055118 only compare equal if the writer emits
        // enough digits to read back the same double.
        const std::vector<PageWords> pages{{7, {595.275, 841.89, 90}, {{{1.0 / 3, 1e-7, 595.27559055118, 2.5e6}, 3, c.text, true}}}};
        const auto read = ReadPageWords(WritePageWords(pages));
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(read->at(0).words.at(0).text, c.readBack);
        EXPECT_EQ(read->at(0).words.at(0).box, pages[0].words[0].box) << "every number as it was";
        EXPECT_EQ(read->at(0).geometry, pages[0].geometry);
        EXPECT_TRUE(read->at(0).words.at(0).joinsNext);
    }
    const std::vector<PageWords> other{{2, {612, 792, 0}, {{{1, 2, 3, 4}, 1, "a\nb"}}}};
    // The reply's keys come in another order, with blanks between tokens, a 1.0 with a fraction
    // and an escaped newline in the text, and it still parses to the same value.
    EXPECT_EQ(ReadPageWords("[ {\"words\": [[\"a\\nb\", 1, [1.0, 2, 3, 4]]], \"page\": 2, \"rot\": 0, "
                            "\"w\": 612, \"h\": 792} ]"),
              other);
    EXPECT_EQ(ReadPageWords("[]"), std::vector<PageWords>());
    EXPECT_FALSE(ReadPageWords(WritePageWords({{1, {1, 1, 0}, {{{0, 0, NAN, 1}, 0, "a"}}}})))
        << "a number that is none makes no reply";
}

TEST(DocumentProtocol, ShownRectTurnsWithThePage) {
    // A 100 x 200 page, a box near its top-left corner, as each quarter turn shows it.
    const DocRect r{10, 20, 30, 60};
    const struct {
        int rotate;
        DocRect shown;
    } cases[] = {
        {0, {10, 20, 30, 60}},
        {90, {140, 10, 180, 30}},
        {180, {70, 140, 90, 180}},
        {270, {20, 70, 60, 90}},
    };
    // Worked numbers for 90 on the 100 x 200 page: x0 = 200 - 60 = 140, y0 = 10, x1 = 200 - 20 =
    // 180, y1 = 30. For 270: x0 = 20, y0 = 100 - 30 = 70, x1 = 60, y1 = 100 - 10 = 90.
    for (const auto &c : cases)
        EXPECT_EQ(ShownRect(r, {100, 200, c.rotate}), c.shown) << c.rotate;
}

TEST(DocumentProtocol, WordsTextJoinsWordsWithBlanksAndLinesWithBreaks) {
    const PageWords page{1, {}, {{{}, 0, "IBAN"}, {{}, 0, "DE12"}, {{}, 1, "3456"}, {{}, 2, "Ende"}}};
    // The two numbers are inclusive word indexes. (0, 2) takes IBAN, DE12 and 3456, and the change
    // of line before 3456 becomes a break. (2, 1) gives words 1..2, so the order of the ends does
    // not matter, and (3, 99) is clamped to the last word.
    EXPECT_EQ(WordsText(page, 0, 2), "IBAN DE12\n3456");
    EXPECT_EQ(WordsText(page, 2, 1), "DE12\n3456");
    EXPECT_EQ(WordsText(page, 3, 99), "Ende");
    EXPECT_EQ(WordsText(PageWords{}, 0, 5), "");
    // A word broken at the line's end is copied whole; alone, its half is copied as it is.
    const PageWords broken{1, {}, {{{}, 0, "die"}, {{}, 0, "Versicherungs", true}, {{}, 1, "nehmer"}, {{}, 1, "zahlt"}}};
    std::vector<std::size_t> starts;
    EXPECT_EQ(WordsText(broken, 0, 3, &starts), "die Versicherungsnehmer zahlt");
    // The offsets of each word in the result: die at 0, Versicherungs at 4, nehmer at 4 + 13 = 17
    // with no blank or break, and zahlt at 17 + 6 + 1 = 24.
    EXPECT_EQ(starts, (std::vector<std::size_t>{0, 4, 17, 24}));
    EXPECT_EQ(WordsText(broken, 0, 1), "die Versicherungs");
    // For the find, the break is marked, so that each half is found alone too.
    EXPECT_EQ(WordsText(broken, 0, 3, nullptr, JoinedBreaks::Marked), "die Versicherungs\xEF\xB7\x90nehmer zahlt");
}

TEST(DocumentProtocol, AKindTravelsBesideAPageRequestAndUnknownKindsReadAsNone) {
    TStreamStorage values;
    // A designated-initializer request with only kind and lastPage must come back with both.
    DocumentRequest{.kind = DocumentRequestKind::Words, .lastPage = 7}.AddTo(values);
    const auto back = DocumentRequest::Read(values);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, DocumentRequestKind::Words);
    EXPECT_EQ(back->lastPage, 7);
    TStreamStorage page;
    DocumentRequest{}.AddTo(page);
    EXPECT_EQ(page.Count(), 0) << "a page image request stays as older clients wrote it";
    // Reading a storage with no values gives the page-image kind.
    EXPECT_EQ(DocumentRequest::Read(page)->kind, DocumentRequestKind::PageImage);
    TStreamStorage unknown;
    // A kind number no DocumentRequestKind has makes Read fail rather than fall back to a default.
    unknown.WriteInteger(render_value::Kind, 99);
    EXPECT_FALSE(DocumentRequest::Read(unknown));
}

// The user's trust folder travels with a signatures request alone; any name a path may have.
TEST(DocumentProtocol, ASignaturesRequestCarriesTheTrustFolder) {
    TStreamStorage values;
    DocumentRequest{.kind = DocumentRequestKind::Signatures, .trustFolder = "/home/anna/Vertrauensanker für Ämter"}.AddTo(values);
    const auto back = DocumentRequest::Read(values);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, DocumentRequestKind::Signatures);
    EXPECT_EQ(back->trustFolder, "/home/anna/Vertrauensanker für Ämter");
    TStreamStorage words;
    DocumentRequest{.kind = DocumentRequestKind::Words, .lastPage = 1, .trustFolder = "/ignored"}.AddTo(words);
    // The trust folder is written only for the signatures kind, so a words request reads back with
    // an empty one.
    EXPECT_EQ(DocumentRequest::Read(words)->trustFolder, "");
}

TEST(DocumentProtocol, AThumbnailCarriesItsSizeWithinBounds) {
    const struct {
        int size;
        bool read;
    } cases[] = {{128, true}, {256, true}, {MinThumbnailSize, true}, {MaxThumbnailSize, true},
                 {0, false},  {MinThumbnailSize - 1, false}, {MaxThumbnailSize + 1, false}, {-256, false}};
    // Min and Max are accepted inclusive. Zero, negatives and anything one past either bound make
    // Read fail.
    for (const auto &c : cases) {
        TStreamStorage values;
        DocumentRequest{.kind = DocumentRequestKind::Thumbnail, .thumbnailSize = c.size}.AddTo(values);
        const auto back = DocumentRequest::Read(values);
        ASSERT_EQ(back.has_value(), c.read) << c.size;
        if (back) {
            EXPECT_EQ(back->kind, DocumentRequestKind::Thumbnail);
            EXPECT_EQ(back->thumbnailSize, c.size);
        }
    }
}

}  // namespace
