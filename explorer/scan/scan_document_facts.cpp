#include "explorer/scan/scan_document_facts.h"

#include "facts/text_facts.h"

namespace explorer {

namespace {

// Recognition hands the words out line by line; a word that starts left of the one before it, or
// does not share its height, begins the next line.
bool StartsLine(const ocr::TOcrWord &previous, const ocr::TOcrWord &word)
{
    if (word.Left < previous.Left) return true;
    const int middle = (word.Top + word.Bottom) / 2;
    return middle < previous.Top || middle >= previous.Bottom;
}

}  // namespace

facts::TFactPage FactPageOfWords(int page, const std::vector<ocr::TOcrWord> &words)
{
    facts::TFactPage out;
    out.page = page;
    int line = 0;
    const ocr::TOcrWord *previous = nullptr;
    for (const ocr::TOcrWord &word : words) {
        if (word.Text.empty() || word.Text.find(' ') != std::string::npos) continue;
        if (previous != nullptr && StartsLine(*previous, word)) ++line;
        facts::TFactBox box{static_cast<double>(word.Left), -static_cast<double>(word.Bottom),
                            static_cast<double>(word.Right), -static_cast<double>(word.Top)};
        out.words.push_back({word.Text, line, box});
        previous = &word;
    }
    return out;
}

facts::TDocumentFacts ScannedDocumentFacts(const std::vector<std::vector<ocr::TOcrWord>> &pages)
{
    std::vector<facts::TFactPage> text;
    for (std::size_t i = 0; i < pages.size(); ++i) text.push_back(FactPageOfWords(static_cast<int>(i) + 1, pages[i]));
    return facts::ReadFacts(text, facts::LatestPlausibleYear());
}

}  // namespace explorer
