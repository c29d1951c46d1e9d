#include "renderserver/page_words.h"

#include "pdf/text/page_text.h"
#include "renderserver/document_objects.h"
#include "renderserver/render_failure.h"

namespace renderserver {

foundation::PageWords ReadPageWords(pdf::TSmartPDFDocument &document, int page, std::string &error) {
    foundation::PageWords result;
    result.page = page;
    pdf::TSmartPDFDocument::ResolveScope scope(document);
    const PageOf found = FindPage(document, page);
    const pdf::TPDFIndRef *ref = found.dict ? document.GetPageRef(page) : nullptr;
    if (!ref) {
        error = PageNotFoundText(page, document.GetPageCount());
        return result;
    }
    result.geometry = found.geometry;
    for (pdf::TPDFTextWord &word : pdf::ReadWordsOfPage(document, *ref, error))
        result.words.push_back({RectOnPage(found.box, word.left, word.bottom, word.right, word.top), word.line,
                                std::move(word.text), word.joinsNext});
    return result;
}

}  // namespace renderserver
