/*
 * Implements the orvik-ocr command line. ParseOcrCommand turns arguments into a TOcrCommand.
 * RunOcrCommand checks the files and option combinations, then hands a lone PDF to RunPdf and
 * picture files to RunImages. RunImages counts all pages first, then keeps a short queue of
 * decoded pages ahead of the worker threads and builds a new scanned PDF. RunPdf adds text layers
 * to an existing file and writes either a whole new file or a tail appended to the unchanged
 * original. A shared TProgress polls the caller's cancel hook and prints page lines, TWriting
 * brackets each write so a stop waits for it, and errors become exit codes with one message on
 * err.
 */
#include "ocr/ocr_command.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>

#include "ocr/ocr_workers.h"
#include "ocr/picture_pages.h"
#include "ocr/scanned_pdf.h"
#include "ocr/searchable_pdf.h"
#include "platform/safe_write.h"

namespace ocr {

// The help text for --help; its page limit matches kMaxRunPages and its exit numbers match the
// kExit constants of the header.
const char *const kOcrUsage =
    "Aufruf: orvik-ocr [--lang L] [--pdfa] [--no-blank] [--compact] [--force] [--progress] BILD... -o AUS\n"
    "        orvik-ocr [--lang L] [--no-blank] [--redo-text] [--straighten] [--keep-pictures] [--force] [--progress]\n"
    "                  PDF -o AUS\n"
    "        orvik-ocr [--lang L] [--redo-text] [--straighten] [--progress] --in-place PDF\n"
    "        orvik-ocr --help\n"
    "\n"
    "Erkennt den Text gescannter Seiten und macht ihn durchsuchbar. Jede Seite wird für die Erkennung\n"
    "aufgerichtet (auch auf dem Kopf oder quer) und gerade gerückt; leere Seiten bekommen keinen Text.\n"
    "  BILD           PNG-, JPEG- oder TIFF-Bilder (jede Seite eines TIFF), je eine Seite in ihrer\n"
    "                 Größe und Auflösung (200 dpi, wenn das Bild keine nennt), aufgerichtet und gerade;\n"
    "                 schwarzweiße Seiten als CCITT G4, graue und farbige verlustfrei oder als JPEG, was\n"
    "                 kleiner ist (ein JPEG-Bild bleibt, wie es ist, oder in seiner Qualität). Ein Bild\n"
    "                 darf je Seite höchstens so viele Pixel haben wie ein A3-Blatt mit 600 dpi\n"
    "                 (7016 × 9922); größere werden abgelehnt, bevor sie gelesen werden. Mehr als 2000\n"
    "                 Seiten je Lauf, oder ein Lesen der Dateien, das mehr als 20 s Rechenzeit braucht,\n"
    "                 beenden den Lauf ohne Ergebnis.\n"
    "  PDF            eine PDF-Datei allein: ihre Seiten ohne Text bekommen eine Textebene; die Wörter\n"
    "                 liegen auf dem Bild, wo es sie zeigt; eine gedrehte Seite wird von da an aufrecht\n"
    "                 gezeigt. Das Bild einer solchen Seite wird kleiner gespeichert, wo es so bleibt,\n"
    "                 wie man es sieht (wie bei Bildern; ein JPEG bleibt), und AUS neu geschrieben; mit\n"
    "                 --in-place, --keep-pictures und bei einer signierten Datei wird die Textebene an\n"
    "                 die unveränderte Datei angehängt\n"
    "  -o, --output AUS\n"
    "                 die PDF-Datei, die entsteht; sie darf nicht schon bestehen\n"
    "  -l, --lang L   Sprachen der Erkennung, z. B. deu+eng (so vorgegeben)\n"
    "  --pdfa         schreibt PDF/A-2b (nur für Bilder)\n"
    "  --no-blank     lässt leere Seiten weg (nicht mit --in-place)\n"
    "  --compact      graue und farbige Bilder als scharfe Textmaske über einem Hintergrund in einem\n"
    "                 Drittel der Auflösung: viel kleiner, der Text bleibt lesbar (nur für Bilder)\n"
    "  --redo-text    auch Seiten mit Text neu erkennen; eine frühere Textebene von orvik-ocr wird\n"
    "                 ersetzt, anderer Text bleibt (nur für eine PDF-Datei)\n"
    "  --straighten   erkannte Seiten bekommen ein neues Bild, aufgerichtet und gerade (nur für eine\n"
    "                 PDF-Datei; Bilder werden immer aufgerichtet)\n"
    "  --keep-pictures\n"
    "                 die Bilder der PDF-Datei bleiben Byte für Byte; die Textebene wird angehängt\n"
    "  --in-place     die PDF-Datei selbst ergänzen (AUS ist EIN oder fehlt)\n"
    "  --force        AUS ersetzen, wenn es schon besteht\n"
    "  --progress     eine Zeile je Seite auf stderr, auch ohne Terminal\n"
    "  -h, --help     diese Hilfe\n"
    "\n"
    "Ende: 0 alle Seiten erkannt, 3 manche Seiten ohne Text (auf stderr genannt, leere auch), 2 Fehler\n"
    "(nichts geschrieben), 4 AUS darf nicht geschrieben werden (eine fremde, signierte oder\n"
    "schreibgeschützte Datei, eine mit E-Rechnung, ein Link; nichts geschrieben, eine Kopie mit -o geht).\n"
    "SIGTERM und SIGINT beenden den Lauf binnen einer Sekunde, ohne etwas zu hinterlassen.\n";

namespace {

// The reason given for a blank page without text, both in RunImages' messages and in RunPdf's
// problem list.
constexpr char kBlankPage[] = "leere Seite";

// Looks for the PDF header anywhere in the first 1024 bytes, not only at the start, so a file with
// leading bytes before it still counts as a PDF; a file that cannot be opened reads nothing and is
// not a PDF.
bool IsPdf(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char head[1024] = {};
    in.read(head, sizeof head);
    return std::string_view(head, static_cast<std::size_t>(in.gcount())).find("%PDF-") != std::string_view::npos;
}

// Two paths name one file if the file system says so, or else if their weakly canonical forms
// match, which also covers an output that does not exist yet; errors go into the error code
// instead of being thrown.
bool SameFile(const std::string &a, const std::string &b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) ||
           std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// Shared by both runs: Check turns a cancel request into EAbort, so nothing is written after it,
// and the call operator checks before printing each page line.
struct TProgress {
    std::ostream &Err;
    bool Show;
    const TOcrHooks &Hooks;
    void Check() const
    {
        // Hooks may be empty; an unset Cancelled is never called.
        if (Hooks.Cancelled && Hooks.Cancelled()) throw platform::EAbort("abgebrochen; nichts geschrieben");
    }
    void operator()(int page, int pages) const
    {
        Check();
        if (Show) Err << "Seite " << page << " von " << pages << "\n" << std::flush;
    }
    // The page once recognised; a stop asked for meanwhile is seen within a tenth of a second.
    TOcrPage Wait(std::future<TOcrPage> &page) const
    {
        while (page.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) Check();
        // get rethrows an exception the worker stored for this page, so a failed recognition
        // surfaces here.
        return page.get();
    }
};

// The caller knows while the result is written, so that a stop waits for the file.
class TWriting {
public:
    explicit TWriting(const TOcrHooks &hooks) : hooks_(hooks)
    {
        if (hooks_.Writing) hooks_.Writing(true);
    }
    // The destructor also reports false when the write throws, so the caller is never left
    // believing a write is still running.
    ~TWriting()
    {
        if (hooks_.Writing) hooks_.Writing(false);
    }
    TWriting(const TWriting &) = delete;
    TWriting &operator=(const TWriting &) = delete;

private:
    const TOcrHooks &hooks_;
};

// Joins page numbers with ", "; for example {2, 5, 7} gives "2, 5, 7", and an empty list gives an
// empty string.
std::string PageList(const std::vector<int> &pages)
{
    std::string list;
    for (const int page : pages) list += (list.empty() ? "" : ", ") + std::to_string(page);
    return list;
}

// Builds a new PDF from picture files: it measures all pages, recognises them through TOcrWorkers
// with a bounded look-ahead, adds each page that is kept to TScannedPdf and writes the result,
// returning kExitRecognised or kExitPagesWithoutText.
int RunImages(const TOcrCommand &command, std::ostream &err, const TProgress &progress)
{
    // The clock starts here, so the time spent measuring the pictures counts against the reading
    // budget too.
    const pdf::TFileClock clock(command.Budget);
    // Every picture is measured before the first is decoded: one too large ends the run at once.
    std::vector<TPicturePages> files;
    int count = 0;
    for (const std::string &input : command.Inputs) {
        // A TIFF's directories are counted only up to what the run still allows.
        files.emplace_back(input, std::max(0, command.Budget.pages - count));
        count += files.back().Count();
        if (!clock.PagesFit(count)) throw platform::Exception(TooManyPages(command.Budget));
    }
    TOcrOptions options;
    options.Languages = command.Languages;
    // Every page is tested: a blank one is never recognised (noise would give invented words).
    options.DropBlank = true;
    TOcrWorkers workers(options);
    // Pages are decoded one at a time, just ahead of the recognition threads: a file of thousands
    // of pages holds no more in memory than a few.
    const std::size_t ahead = static_cast<std::size_t>(workers.Threads()) + 1;
    // Remembers which file and page a pending result came from, because the page's source is
    // fetched again when the page is added to the PDF.
    struct TWaiting {
        std::future<TOcrPage> Result;
        std::size_t File;
        int Page;
    };
    std::deque<TWaiting> waiting;
    std::size_t file = 0;
    int page = 0;
    // Decodes the next page in file order, submits it and advances the file and page cursor; each
    // decode first checks for cancellation and for reading time left, so a run out of time stops
    // before decoding more.
    const auto decodeNext = [&] {
        progress.Check();
        if (!clock.TimeLeft()) throw platform::Exception(OutOfReadingTime(command.Budget));
        waiting.push_back({workers.Submit(files[file].Load(page)), file, page});
        if (++page == files[file].Count()) {
            ++file;
            page = 0;
        }
        // Reports the decoded pages held after each decode, so a caller can see that the bound set
        // by ahead holds.
        if (progress.Hooks.PagesHeld) progress.Hooks.PagesHeld(static_cast<int>(waiting.size()));
    };
    TScannedPdf pdf(command.PdfA, command.Compact);
    std::vector<int> withoutText;
    int blank = 0;
    // Results are taken from the front of the queue in submission order, so page number i + 1
    // follows the order of the inputs even when threads finish out of order.
    for (int i = 0; i < count; ++i) {
        while (file < files.size() && waiting.size() < ahead) decodeNext();
        progress(i + 1, count);
        const TOcrPage result = progress.Wait(waiting.front().Result);
        const TPicturePages &from = files[waiting.front().File];
        const int fromPage = waiting.front().Page;
        waiting.pop_front();
        // Blank pages are always detected but dropped only with --no-blank; otherwise they fall
        // through and are reported as pages without text.
        if (result.Blank && command.DropBlank) {
            ++blank;
            continue;
        }
        if (!result.Recognised || result.Words.empty()) {
            withoutText.push_back(i + 1);
            // A blank page's reason is kBlankPage, any other page's is the recogniser's problem,
            // and the message omits the reason when it is empty.
            const std::string why = result.Blank ? kBlankPage : result.Problem;
            err << "orvik-ocr: Seite " << i + 1 << " ohne Text" << (why.empty() ? std::string() : ": " + why) << "\n";
        }
        // The second argument is true only when the page needed neither turning nor straightening.
        pdf.Add(result, from.Source(fromPage, result.Turned == 0 && result.Skew == 0));
    }
    // When every page was dropped as blank there is nothing to write, and the run ends as an
    // error.
    if (pdf.Pages() == 0) throw platform::Exception("alle Seiten sind leer; nichts geschrieben");
    std::string bytes = pdf.Finish();
    // A last cancel check after the costly Finish and before writing; once TWriting exists, a stop
    // waits for the write to end.
    progress.Check();
    {
        const TWriting writing(progress.Hooks);
        platform::TSafeWrite how;
        // The output is replaced only with --force; RunOcrCommand has already refused an existing
        // output without it.
        how.Replace = command.Force;
        platform::WriteBeside(command.Output, bytes, how);
    }
    if (blank > 0) err << "orvik-ocr: " << blank << (blank == 1 ? " leere Seite" : " leere Seiten") << " weggelassen\n";
    return withoutText.empty() ? kExitRecognised : kExitPagesWithoutText;
}

// Adds text layers to one PDF through AddTextLayers, merges kept blank pages into the list of
// pages without text, prints warnings and lists, and writes either the whole new file or the tail
// to append.
int RunPdf(const TOcrCommand &command, const pdf::TPDFCanvasFactory &makeCanvas, std::ostream &err,
           const TProgress &progress)
{
    const std::string &input = command.Inputs.front();
    // The input's stamp before reading; it is compared again before writing, so a file changed
    // during recognition is neither overwritten nor appended to.
    const platform::TFileStamp before = platform::StampOf(input);
    // Decided from the paths themselves; RunOcrCommand has already made sure this agrees with
    // --in-place.
    const bool inPlace = SameFile(input, command.Output);
    TOcrOptions options;
    options.Languages = command.Languages;
    options.DropBlank = true;
    // The page's own content stays in the file: only --straighten stores the picture recognised.
    options.KeepImage = command.Straighten;
    TPageRecognition recognition(options);
    TPdfLayerOptions layers;
    layers.InPlace = inPlace;
    layers.RedoText = command.RedoText;
    layers.DropBlank = command.DropBlank;
    layers.Straighten = command.Straighten;
    // A file written in place keeps its bytes and gets the update: its pictures stay as they are.
    layers.SmallerPictures = !command.KeepPictures && !inPlace;
    layers.Budget = command.Budget;
    TPdfLayerResult result = AddTextLayers(input, recognition, makeCanvas, progress, layers);
    if (!command.DropBlank) {
        // A blank page kept is a page without text like any other.
        for (const int page : result.BlankPages) {
            // Keeps the two lists parallel and sorted, as lower_bound requires: the problem is
            // inserted at the index first, because inserting the page first would invalidate at.
            // For example, pages {2, 7} with blank page 5 become {2, 5, 7}, with kBlankPage as the
            // middle problem.
            const auto at = std::lower_bound(result.PagesWithoutText.begin(), result.PagesWithoutText.end(), page);
            result.Problems.insert(result.Problems.begin() + (at - result.PagesWithoutText.begin()), kBlankPage);
            result.PagesWithoutText.insert(at, page);
        }
    }
    if (result.Signed)
        err << "orvik-ocr: Warnung: die Datei ist signiert; die Textebene der Kopie folgt der Signatur als Nachtrag\n";
    // Problems[i] belongs to PagesWithoutText[i]; the merge above keeps that pairing.
    for (std::size_t i = 0; i < result.PagesWithoutText.size(); ++i)
        err << "orvik-ocr: Seite " << result.PagesWithoutText[i] << " ohne Text: " << result.Problems[i] << "\n";
    if (!result.PagesWithText.empty())
        err << "orvik-ocr: Seiten mit Text unverändert: " << PageList(result.PagesWithText) << "\n";
    // When working in place with an empty tail there is nothing to append, and the file is left
    // untouched.
    if (!result.Tail.empty() || !inPlace) {
        if (!(platform::StampOf(input) == before))
            throw platform::Exception(input + ": die Datei wurde inzwischen geändert; nichts geschrieben");
        progress.Check();
        const TWriting writing(progress.Hooks);
        platform::TSafeWrite how;
        // In place the output is the input and must be replaced; otherwise only --force allows
        // replacing it.
        how.Replace = inPlace || command.Force;
        // An empty Whole means an appended update: the output is the first OriginalSize bytes of
        // the input followed by the tail, and the stamp taken before reading is passed along as
        // Unchanged.
        if (result.Whole.empty()) {
            how.PrefixFile = input;
            how.PrefixLength = result.OriginalSize;
            how.Unchanged = &before;
        }
        platform::WriteBeside(command.Output, result.Whole.empty() ? result.Tail : result.Whole, how);
    }
    // The blank pages are listed only when --no-blank dropped them; otherwise the loop above
    // already reported them as pages without text.
    if (command.DropBlank && !result.BlankPages.empty()) {
        const std::size_t blank = result.BlankPages.size();
        err << "orvik-ocr: " << blank << (blank == 1 ? " leere Seite" : " leere Seiten") << " weggelassen: "
            << PageList(result.BlankPages) << "\n";
    }
    return result.PagesWithoutText.empty() ? kExitRecognised : kExitPagesWithoutText;
}

}  // namespace

// Reads the arguments left to right, and later options override earlier ones. An option that takes
// a value consumes the next argument even when it starts with a dash, so "-o --force" names a file
// called --force. A lone "-" counts as an input, because only arguments longer than one character
// that start with '-' are options.
TOcrCommand ParseOcrCommand(const std::vector<std::string> &arguments)
{
    TOcrCommand command;
    bool outputGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == "--help" || arg == "-h") {
            command.Help = true;
        } else if (arg == "--lang" || arg == "-l") {
            if (!hasValue) throw platform::EArgumentError("--lang braucht eine Sprache, z. B. deu+eng");
            command.Languages = arguments[++i];
        } else if (arg == "-o" || arg == "--output") {
            if (!hasValue) throw platform::EArgumentError("-o braucht eine Ausgabedatei");
            command.Output = arguments[++i];
            outputGiven = true;
        } else if (arg == "--pdfa") {
            command.PdfA = true;
        } else if (arg == "--no-blank") {
            command.DropBlank = true;
        } else if (arg == "--redo-text") {
            command.RedoText = true;
        } else if (arg == "--straighten") {
            command.Straighten = true;
        } else if (arg == "--compact") {
            command.Compact = true;
        } else if (arg == "--keep-pictures") {
            command.KeepPictures = true;
        } else if (arg == "--in-place") {
            command.InPlace = true;
        } else if (arg == "--force") {
            command.Force = true;
        } else if (arg == "--progress") {
            command.Progress = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw platform::EArgumentError("unbekannte Option " + arg);
        } else {
            command.Inputs.push_back(arg);
        }
    }
    // With --help neither inputs nor an output are required.
    if (command.Help) return command;
    if (command.Inputs.empty()) throw platform::EArgumentError("keine Eingabedatei");
    // --in-place without -o and with a single input writes into that input, so "--in-place a.pdf"
    // sets Output to a.pdf; with several inputs Output stays empty and the next check fails.
    if (command.InPlace && !outputGiven && command.Inputs.size() == 1) command.Output = command.Inputs.front();
    if (command.Output.empty()) throw platform::EArgumentError("keine Ausgabedatei (-o AUS)");
    return command;
}

// Checks what can be checked before reading, in this order: the inputs exist, the kind of run, the
// option combinations, whether the output is an input, whether it already exists, write refusal
// and installed languages; then it runs. TWriteRefused gives kExitRefused and any other
// std::exception gives kExitError, each with one message on err.
int RunOcrCommand(const TOcrCommand &command, const pdf::TPDFCanvasFactory &makeCanvas, std::ostream &err,
                  bool terminal, const TOcrHooks &hooks)
{
    // Page lines appear on a terminal or with --progress.
    const TProgress progress{err, terminal || command.Progress, hooks};
    try {
        std::error_code error;
        for (const std::string &input : command.Inputs)
            if (!std::filesystem::is_regular_file(input, error)) throw platform::Exception(input + ": Datei fehlt");
        // One PDF among the inputs makes this a PDF run, and a PDF run must have that single
        // input.
        const bool pdfInput = std::any_of(command.Inputs.begin(), command.Inputs.end(), IsPdf);
        if (pdfInput && command.Inputs.size() > 1) throw platform::Exception("eine PDF-Datei nur allein");
        if (pdfInput && command.PdfA) throw platform::Exception("--pdfa gilt nur für Bilder, nicht für eine PDF-Datei");
        if (pdfInput && command.Compact) throw platform::Exception("--compact gilt nur für Bilder, nicht für eine PDF-Datei");
        if (!pdfInput && command.RedoText) throw platform::Exception("--redo-text gilt nur für eine PDF-Datei");
        if (!pdfInput && command.KeepPictures)
            throw platform::Exception("--keep-pictures gilt nur für eine PDF-Datei");
        if (command.InPlace && command.DropBlank)
            throw platform::Exception("--no-blank nicht mit --in-place: aus der Datei selbst wird keine Seite entfernt");
        // Every input is compared with the output, so writing over a picture input is refused as
        // well; the checks below allow writing into the input only for one PDF with --in-place.
        const bool intoInput = std::any_of(command.Inputs.begin(), command.Inputs.end(),
                                           [&](const std::string &input) { return SameFile(input, command.Output); });
        if (intoInput && !command.InPlace) throw platform::Exception(command.Output + " ist eine Eingabedatei (--in-place?)");
        if (intoInput && !pdfInput) throw platform::Exception("--in-place gilt nur für eine PDF-Datei");
        if (command.InPlace && !intoInput) throw platform::Exception("--in-place: die Ausgabe muss die Eingabe sein");
        // An existing output is refused without --force before any recognition time is spent; an
        // output that is the input is exempt, since working in place replaces it.
        if (!intoInput && !command.Force && std::filesystem::exists(command.Output, error))
            throw platform::Exception(command.Output + " besteht schon (--force ersetzt es)");
        // A refusal here gets its own exit code, 4, telling the caller that another output path
        // may still work.
        if (const std::string reason = platform::WriteRefusal(command.Output, intoInput); !reason.empty())
            throw platform::TWriteRefused(reason);
        // Missing recognition languages are reported before any page is read.
        if (const std::vector<std::string> missing = MissingLanguages(command.Languages); !missing.empty())
            throw platform::Exception(MissingLanguagesMessage(missing));
        return pdfInput ? RunPdf(command, makeCanvas, err, progress) : RunImages(command, err, progress);
    } catch (const platform::TWriteRefused &refusal) {
        err << "orvik-ocr: " << refusal.what() << "\n";
        return kExitRefused;
    } catch (const std::exception &error) {
        err << "orvik-ocr: " << error.what() << "\n";
        return kExitError;
    }
}

}  // namespace ocr
