#pragma once

#include <string>
#include <vector>

#include "ocr/page_recognition.h"
#include "scan/scan_dib.h"

// Text recognition on the scan road: the settings, and the pages' results gathered after the run.
namespace scan {

struct TPageFiles;

// Settings of "UserMode.INI" (section MODE), written back when missing so that they can be found.
inline constexpr const char *kRecogniseKey = "Scan.Texterkennung";           // on by default
inline constexpr const char *kDropBlankKey = "Scan.LeereSeitenWeglassen";    // off by default
inline constexpr const char *kPdfAKey = "Scan.PDFA";                         // off by default
inline constexpr const char *kLanguagesKey = "Scan.Sprachen";                // "deu+eng"
inline constexpr const char *kBlankThresholdKey = "Scan.LeerseitenSchwelle";  // ink, millionths
inline constexpr const char *kCompactKey = "Scan.Kompakt";                    // off by default

// A page is blank below this much ink (millionths of its inner area): the recognition's own rule.
inline constexpr int kDefaultBlankThreshold = 100;
inline constexpr int kMaxBlankThreshold = 10000;

struct TScanTextSettings {
    bool Recognise = true;
    bool DropBlank = false;
    bool PdfA = false;
    std::string Languages = ocr::kDefaultLanguages;
    int BlankThreshold = kDefaultBlankThreshold;
    bool Compact = false;
};
TScanTextSettings ReadScanTextSettings();
void WriteScanTextSettings(const TScanTextSettings &settings);


// What recognition made of a run's pages.
struct TScanText {
    std::vector<std::vector<ocr::TOcrWord>> Words;  // per remaining file, in its pixels
    int BlankPages = 0;                              // left out
    std::string Problem;                             // the first reason a page got no text
};

// Waits for every page's result; with dropBlank removes blank pages from the files, writes pages
// that were turned or straightened back to their files (JPEG), and keeps the words per file. A
// threshold other than the recognition's own is measured here (the workers then must not leave
// blank pages unrecognised: RecognitionDropsBlank).
TScanText FinishRecognition(TPageFiles &pages, bool dropBlank, int blankThreshold = kDefaultBlankThreshold);
// Whether the workers may leave blank pages out themselves for these settings.
inline bool RecognitionDropsBlank(bool dropBlank, int blankThreshold)
{
    return dropBlank && blankThreshold == kDefaultBlankThreshold;
}

// The message at the end of a scan: blank pages left out, and why text is missing; "" for none.
std::string ScanTextMessage(const TScanText &text);

}  // namespace scan
