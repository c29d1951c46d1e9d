#include "ocr/recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "ocr/pix_image.h"
#include "platform/process.h"

namespace ocr {

namespace {

constexpr int kDefaultDpi = 200;
// Finer pictures are read averaged down to kReadDpi: at 300 dpi the recogniser took many a small
// "k" for a capital ("Kann"), a letter it reads right in the same picture averaged down.
constexpr int kFinestReadDpi = 250;
constexpr int kReadDpi = 200;
constexpr const char *kDebianTessdata = "/usr/share/tesseract-ocr/5/tessdata";

std::vector<std::string> SplitLanguages(const std::string &languages)
{
    std::vector<std::string> list;
    std::string current;
    for (const char c : languages + "+") {
        if (c == '+' || c == ',' || c == ' ') {
            if (!current.empty()) list.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return list;
}

std::string JoinLanguages(const std::vector<std::string> &list)
{
    std::string joined;
    for (const std::string &language : list) joined += (joined.empty() ? "" : "+") + language;
    return joined;
}

struct TextDeleter {
    void operator()(char *text) const { delete[] text; }
};

}  // namespace

std::string TessdataFolder()
{
    const char *prefix = std::getenv("TESSDATA_PREFIX");
    return prefix != nullptr && *prefix != '\0' ? std::string(prefix) : std::string(kDebianTessdata);
}

std::string LanguagePackage(const std::string &language)
{
    std::string package = "tesseract-ocr-" + language;
    for (char &c : package)
        if (c == '_') c = '-';
    return package;
}

std::vector<std::string> MissingLanguages(const std::string &languages)
{
    std::vector<std::string> missing;
    const std::filesystem::path folder = TessdataFolder();
    for (const std::string &language : SplitLanguages(languages)) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder / (language + ".traineddata"), error))
            missing.push_back(language);
    }
    return missing;
}

std::string MissingLanguagesMessage(const std::vector<std::string> &missing)
{
    std::string message = "Sprachdaten für die Texterkennung fehlen:";
    for (std::size_t i = 0; i < missing.size(); ++i)
        message += std::string(i == 0 ? " " : ", ") + missing[i] + " (Paket " + LanguagePackage(missing[i]) + ")";
    return message;
}

void RestartWithOneOpenMPThread(char **argv)
{
    const char *limit = std::getenv("OMP_THREAD_LIMIT");
    if (limit != nullptr && *limit != '\0') return;
    setenv("OMP_THREAD_LIMIT", "1", 1);
    platform::RestartThisProgram(argv);
    // Not restarted (no /proc): the program runs on, only slower with Tesseract's threads.
}

TRecognizer::TRecognizer(const std::string &languages)
{
    api_ = std::make_unique<tesseract::TessBaseAPI>();
    const std::vector<std::string> list = SplitLanguages(languages);
    if (list.empty()) throw platform::EArgumentError("Keine Sprache für die Texterkennung angegeben");
    const std::vector<std::string> missing = MissingLanguages(languages);
    if (!missing.empty()) throw EOcrLanguageMissing(MissingLanguagesMessage(missing));
    if (api_->Init(TessdataFolder().c_str(), JoinLanguages(list).c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw platform::Exception("Die Texterkennung startet nicht (" + JoinLanguages(list) + ")");
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    // Its notes ("Too few characters", ...) would land on our standard error; results say enough.
    api_->SetVariable("debug_file", "/dev/null");
}

TRecognizer::~TRecognizer()
{
    if (api_) api_->End();
}

platform::Dib ReadingPage(const platform::Dib &page, double *back)
{
    *back = 1;
    const int dpi = page.XDpi() > 0 ? page.XDpi() : kDefaultDpi;
    if (page.Empty() || dpi <= kFinestReadDpi) return {};
    const float scale = static_cast<float>(kReadDpi) / static_cast<float>(dpi);
    PixPtr smaller;
    {
        const PixPtr pix = ToPix(page);
        smaller.reset(pixScaleAreaMap(pix.get(), scale, scale));
    }
    if (!smaller) return {};
    *back = static_cast<double>(page.Width()) / pixGetWidth(smaller.get());
    platform::Dib reading = FromPix(smaller.get());
    const int readDpi = static_cast<int>(std::lround(dpi / *back));
    reading.SetXDpi(readDpi);
    reading.SetYDpi(readDpi);
    return reading;
}

std::vector<TOcrWord> TRecognizer::Recognize(const platform::Dib &page)
{
    double back = 1;
    const platform::Dib reading = ReadingPage(page, &back);
    return reading.Empty() ? Recognize(page, 1) : Recognize(reading, back);
}

std::vector<TOcrWord> TRecognizer::Recognize(const platform::Dib &reading, double back)
{
    std::vector<TOcrWord> words;
    if (reading.Empty()) return words;
    const int dpi = reading.XDpi() > 0 ? reading.XDpi() : kDefaultDpi;
    PixPtr pix = ToPix(reading);
    api_->SetImage(pix.get());
    api_->SetSourceResolution(dpi);
    if (api_->Recognize(nullptr) != 0) {
        api_->Clear();
        return words;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    constexpr auto kWord = tesseract::RIL_WORD;
    if (it) {
        int line = -1, block = -1;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) ++block;
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) ++line;
            std::unique_ptr<char, TextDeleter> text(it->GetUTF8Text(kWord));
            if (!text || *text == '\0') continue;
            TOcrWord word;
            word.Text = text.get();
            if (word.Text.find_first_not_of(" \t\n") == std::string::npos) continue;
            if (!it->BoundingBox(kWord, &word.Left, &word.Top, &word.Right, &word.Bottom)) continue;
            int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (it->Baseline(kWord, &x1, &y1, &x2, &y2) && x2 != x1) {
                const double slope = static_cast<double>(y2 - y1) / (x2 - x1);
                word.BaselineLeft = back * (y1 + slope * (word.Left - x1));
                word.BaselineRight = back * (y1 + slope * (word.Right - x1));
            } else {
                word.BaselineLeft = word.BaselineRight = back * word.Bottom;
            }
            const auto scaled = [back](int v) { return static_cast<int>(std::lround(back * v)); };
            word.Left = scaled(word.Left);
            word.Top = scaled(word.Top);
            word.Right = scaled(word.Right);
            word.Bottom = scaled(word.Bottom);
            word.Confidence = it->Confidence(kWord);
            word.Line = std::max(line, 0);
            word.Block = std::max(block, 0);
            words.push_back(std::move(word));
        } while (it->Next(kWord));
    }
    api_->Clear();
    return words;
}

}  // namespace ocr
