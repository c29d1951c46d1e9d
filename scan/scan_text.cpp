#include "scan/scan_text.h"

#include <algorithm>
#include <filesystem>

#include "foundation/user_mode.h"
#include "ocr/page_prep.h"
#include "scan/scan_run.h"

namespace scan {

TScanTextSettings ReadScanTextSettings()
{
    TScanTextSettings settings;
    settings.Recognise = foundation::ReadUserModeBool(kRecogniseKey, settings.Recognise, {}, true);
    settings.DropBlank = foundation::ReadUserModeBool(kDropBlankKey, settings.DropBlank, {}, true);
    settings.PdfA = foundation::ReadUserModeBool(kPdfAKey, settings.PdfA, {}, true);
    settings.Languages = foundation::ReadUserModeString(kLanguagesKey, settings.Languages, {}, true);
    if (settings.Languages.empty()) settings.Languages = ocr::kDefaultLanguages;
    settings.BlankThreshold = std::clamp(
        foundation::ReadUserModeInteger(kBlankThresholdKey, settings.BlankThreshold), 1, kMaxBlankThreshold);
    settings.Compact = foundation::ReadUserModeBool(kCompactKey, settings.Compact);
    return settings;
}

void WriteScanTextSettings(const TScanTextSettings &settings)
{
    foundation::WriteUserModeBool(kRecogniseKey, settings.Recognise);
    foundation::WriteUserModeBool(kDropBlankKey, settings.DropBlank);
    foundation::WriteUserModeBool(kPdfAKey, settings.PdfA);
    foundation::WriteUserModeString(kLanguagesKey, settings.Languages);
    foundation::WriteUserModeInteger(kBlankThresholdKey, std::clamp(settings.BlankThreshold, 1, kMaxBlankThreshold));
    foundation::WriteUserModeBool(kCompactKey, settings.Compact);
}

TScanText FinishRecognition(TPageFiles &pages, bool dropBlank, int blankThreshold)
{
    TScanText text;
    std::vector<std::string> kept;
    std::vector<int> keptDocument;
    const bool split = pages.Document.size() == pages.Files.size();
    for (std::size_t i = 0; i < pages.Recognised.size() && i < pages.Files.size(); ++i) {
        ocr::TOcrPage page = pages.Recognised[i].get();
        const std::string &file = pages.Files[i];
        const bool blank = blankThreshold == kDefaultBlankThreshold
                               ? page.Blank
                               : ocr::MeasureBlank(page.Image).InkShare * 1e6 < blankThreshold;
        if (blank && dropBlank) {
            ++text.BlankPages;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            continue;
        }
        if (page.Turned != 0 || page.Skew != 0) {
            std::filesystem::remove(file);
            SaveJpegFile(FromScanDib(page.Image), file);
        }
        if (!page.Recognised && text.Problem.empty()) text.Problem = page.Problem;
        kept.push_back(file);
        if (split) keptDocument.push_back(pages.Document[i]);
        text.Words.push_back(std::move(page.Words));
    }
    pages.Recognised.clear();
    if (!text.Words.empty() || text.BlankPages > 0) {
        pages.Files = std::move(kept);
        if (split) pages.Document = std::move(keptDocument);
    }
    return text;
}

std::string ScanTextMessage(const TScanText &text)
{
    std::string message;
    if (text.BlankPages == 1) message = "1 leere Seite weggelassen.";
    else if (text.BlankPages > 1) message = std::to_string(text.BlankPages) + " leere Seiten weggelassen.";
    if (!text.Problem.empty())
        message += (message.empty() ? "" : "<br>") + std::string("Ohne Texterkennung: ") + text.Problem;
    return message;
}

}  // namespace scan
