/*
 * Tests the layer that puts a page's words and links over an ImageView, with a TPreviewDocument
 * behind it and Host callbacks that report the shown page, record hover text and followed link
 * pages, and say whether find hits are shown. The fixture opens the document as a PDF before it
 * builds the layer. Each test then gives the layer words or links for page 1 and drives the view
 * with picture points from at(). It checks the selected text, the overlays and what the callbacks
 * recorded.
 */
#include "explorer/preview/preview_text_layer.h"

#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_document.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using explorer::TPreviewTextLayer;

// A page of 200 x 300 points shown at 400 x 600 pixels, turned a quarter on the page image: its
// words "Rechnung Nummer 4711" on one line and a link over "4711".
class PreviewTextLayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The 200 x 300 page at scale 2 is 400 x 600, and turned a quarter it is 600 wide and 400
        // high.
        view.SetPicture(QImage(600, 400, QImage::Format_RGB32));
        explorer::TDocumentAsker asker;
        // Each ask made through this asker gets the number 1 back.
        asker.ask = [](explorer::TDocumentAsk) { return std::uint64_t{1}; };
        document = std::make_unique<explorer::TPreviewDocument>(std::move(asker), nullptr);
        document->Open("/a.pdf", {});
        document->SetPdf(1, false);
        TPreviewTextLayer::Host host;
        host.shownPage = [this] { return shown; };
        host.hover = [this](const std::optional<QString> &link) { hovered = link; };
        host.follow = [this](const foundation::PageLink &link) { followed.push_back(link.page); };
        host.hitsShown = [this] { return hitsShown; };
        layer = std::make_unique<TPreviewTextLayer>(view, *document, std::move(host));
        // Page 1 with geometry {200, 300, 90}, the same size and turn that at() uses to map
        // points.
        words = {1, {200, 300, 90}, {}};
        words.words = {{{10, 10, 60, 20}, 0, "Rechnung"}, {{70, 10, 120, 20}, 0, "Nummer"}, {{130, 10, 160, 20}, 0, "4711"}};
        // One page link over the box of "4711" that points to page 3, which the follow test
        // expects.
        links = {1, {200, 300, 90}, {{{130, 10, 160, 20}, foundation::LinkKind::Page, "", 3}}};
    }
    // The picture point (of the page image, turned) of a point of the page.
    QPointF at(double x, double y) const { return explorer::ShownPoint(x, y, words.geometry) * 2.0; }

    explorer::ImageView view;
    std::unique_ptr<explorer::TPreviewDocument> document;
    // The Host callbacks read hitsShown and shown on each call, so a test can change them between
    // UpdateMarks calls.
    bool hitsShown = true;
    std::unique_ptr<TPreviewTextLayer> layer;
    foundation::PageWords words;
    foundation::PageLinks links;
    int shown = 1;
    std::optional<QString> hovered;
    std::vector<int> followed;
};


TEST_F(PreviewTextLayerTest, ADragSelectsWordsInReadingOrderAndAClickClearsThem)
{
    EXPECT_FALSE(view.IsTextAt(at(15, 15))) << "no words yet";
    layer->SetWords(words);
    EXPECT_TRUE(view.IsTextAt(at(15, 15)));
    EXPECT_FALSE(view.IsTextAt(at(15, 100)));
    // The drag runs along the line's middle (y 15, box 10 to 20), from inside "Nummer" to inside
    // "4711".
    view.SelectTo(at(75, 15), at(155, 15));
    EXPECT_EQ(layer->SelectedText(), QStringLiteral("Nummer 4711"));
    EXPECT_EQ(view.Overlays().size(), 2u) << "the selected words are marked";
    // Dragged back past the first word, the selection keeps its last word.
    view.SelectTo(at(75, 15), at(15, 200));
    EXPECT_EQ(layer->SelectedText(), QStringLiteral("Nummer 4711"));
    // A double click picks only the word under the point and replaces the earlier selection.
    EXPECT_TRUE(view.DoubleClickAt(at(20, 15)));
    EXPECT_EQ(layer->SelectedText(), QStringLiteral("Rechnung"));
    view.ClickAt(at(15, 200));
    EXPECT_TRUE(layer->SelectedText().isEmpty());
    EXPECT_TRUE(view.Overlays().empty());
    layer->Clear();
    EXPECT_FALSE(layer->Words());
}

TEST_F(PreviewTextLayerTest, ALinkShowsItsTargetAndAClickFollowsIt)
{
    layer->SetLinks(links);
    EXPECT_TRUE(view.IsLinkAt(at(140, 15)));
    view.Hover(at(140, 15));
    ASSERT_TRUE(hovered);
    EXPECT_FALSE(hovered->isEmpty());
    view.Hover(at(15, 15));
    EXPECT_FALSE(hovered) << "off the link the status line names the file again";
    view.ClickAt(at(140, 15));
    EXPECT_EQ(followed, std::vector<int>{3});
}

TEST_F(PreviewTextLayerTest, FindHitsAreMarkedOnlyOnThePageTheyBelongTo)
{
    layer->SetWords(words);
    explorer::TDocumentReply read;
    read.PDFFileName = "/a.pdf";
    read.What = explorer::TAskWords{1, 1, {words}};
    // The reply gives the document page 1's words, so Find has text to search.
    document->Replied(read);
    document->Find().Start(explorer::FindQueryOf(QStringLiteral("4711")));
    ASSERT_TRUE(document->Find().Step(false));
    layer->UpdateMarks();
    ASSERT_EQ(view.Overlays().size(), 1u);
    // The hit's box on the turned page image: x from the top, y from the right edge.
    const QRectF mark = view.Overlays()[0].rect;
    // Box bottom 20 on a 300-high page gives (300 - 20) * 2 = 560, and box left 130 gives 260
    // below.
    EXPECT_NEAR(mark.left(), (300 - 20) * 2, 1e-6);
    EXPECT_NEAR(mark.top(), 130 * 2, 1e-6);
    hitsShown = false;
    layer->UpdateMarks();
    EXPECT_TRUE(view.Overlays().empty()) << "a closed find bar marks nothing";
    hitsShown = true;
    shown = 0;
    // The overlays are cleared first, so an empty result comes from UpdateMarks adding nothing and
    // not from marks already there.
    view.SetOverlays({});
    layer->UpdateMarks();
    EXPECT_TRUE(view.Overlays().empty()) << "no marks before the page's image arrived";
}

}  // namespace
