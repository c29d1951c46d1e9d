#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dib.h"
#include "platform/exceptions.h"

namespace tesseract {
class TessBaseAPI;
}

// Text recognition of one page image with Tesseract: the words with their boxes, baselines and
// confidence, in image pixels (origin top left, y down).
namespace ocr {

// German and English unless the user asks otherwise ("deu+eng", Tesseract's spelling).
inline constexpr const char *kDefaultLanguages = "deu+eng";

// Language data that is not installed; the message names the Debian package that brings it.
class EOcrLanguageMissing : public platform::Exception { using Exception::Exception; };

struct TOcrWord {
    std::string Text;  // UTF-8
    int Left = 0, Top = 0, Right = 0, Bottom = 0;  // box, right and bottom exclusive
    // The baseline under the word, from (Left, BaselineLeft) to (Right, BaselineRight).
    double BaselineLeft = 0, BaselineRight = 0;
    float Confidence = 0;  // 0 to 100
    int Line = -1;         // the text line on the page it stands in, from 0; -1 unknown
    int Block = -1;        // the block of text (a column, a paragraph's region) it stands in; -1 unknown
};

// The folder that holds the language data (TESSDATA_PREFIX when set, else Debian's folder).
std::string TessdataFolder();
// "deu" -> "tesseract-ocr-deu"; "chi_sim" -> "tesseract-ocr-chi-sim".
std::string LanguagePackage(const std::string &language);
// The languages of "deu+eng" (any of + , and blanks between them) whose data is missing.
std::vector<std::string> MissingLanguages(const std::string &languages);
// The user's message for missing languages: "Sprachdaten fehlen: deu (Paket tesseract-ocr-deu)".
std::string MissingLanguagesMessage(const std::vector<std::string> &missing);

// Tesseract's own OpenMP threads would take every core for one page (the pages run on our workers
// instead), and on a busy machine their spinning made one page take ten times as long. The OpenMP
// runtime reads OMP_THREAD_LIMIT once, when it is loaded, before main: so a program that recognises
// calls RestartWithOneOpenMPThread(argv) first thing in main; it starts the program again with
// OMP_THREAD_LIMIT=1 unless the variable is already set (by the user, or by the first start).
void RestartWithOneOpenMPThread(char **argv);

// The picture recognition reads of a page finer than 250 dpi: the page averaged down to 200 dpi
// (grey stays grey), its resolution set; back receives how many of the page's pixels one of its
// pixels spans. Empty (back 1) for a page read as it is. Made apart from reading, so that a
// caller that keeps no picture of its own holds only this one while recognition runs.
platform::Dib ReadingPage(const platform::Dib &page, double *back);

// One Tesseract instance (not shared between threads). Raises EOcrLanguageMissing when a language
// has no data, platform::Exception when Tesseract cannot start.
class TRecognizer {
public:
    explicit TRecognizer(const std::string &languages = kDefaultLanguages);
    ~TRecognizer();
    TRecognizer(const TRecognizer &) = delete;
    TRecognizer &operator=(const TRecognizer &) = delete;

    // The words of the page; a page without its resolution counts as 200 dpi. The same as
    // Recognize(ReadingPage(page, &back), back), or the page itself when ReadingPage gives nothing.
    std::vector<TOcrWord> Recognize(const platform::Dib &page);
    // The words of a picture made by ReadingPage, in pixels of the page it was made from.
    std::vector<TOcrWord> Recognize(const platform::Dib &reading, double back);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace ocr
