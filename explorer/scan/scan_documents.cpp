/*
 * ScanDocuments runs a profile from the scanner to PDF files. It creates recognition workers when
 * the profile recognises text or drops blank pages, scans into page files, finishes recognition,
 * splits the pages into documents and passes them to WriteScanDocuments. Each file name comes from
 * DocumentFileName. It expands the profile's template with ExpandNameTemplate, reads the
 * document's facts only when NamesFacts finds a fact field, cleans the result with
 * CleanDocumentName and takes the first numbered name not yet in the folder. The template
 * functions share one pattern, TemplateField.
 */
#include "explorer/scan/scan_documents.h"

#include <QApplication>
#include <QRegularExpression>

#include "explorer/base/instance_name.h"
#include "explorer/scan/scan_document_facts.h"
#include "facts/filing_name.h"
#include "foundation/folders.h"
#include "ocr/ocr_workers.h"
#include "platform/file_rename.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "scan/image_to_pdf.h"
#include "scan/scan_run.h"
#include "scan/scan_text.h"
#include "scan/scanner.h"
#include "ui/message_box.h"

namespace explorer {

namespace {

// One match per field: capture 1 is the field's kind, capture 2 the text after a colon, e.g.
// "{Datum:dd.MM.yyyy}" gives "Datum" and "dd.MM.yyyy". A brace holding any other word matches
// nothing and stays as plain text.
const QRegularExpression &TemplateField()
{
    static const QRegularExpression field(
        QStringLiteral("\\{(Name|Datum|Nr|Belegdatum|Absender|Art|Nummer|Betrag)(?::([^}]*))?\\}"));
    return field;
}

// Every kind the pattern knows except Name, Datum and Nr is read from the document's facts:
// Belegdatum, Absender, Art, Nummer and Betrag.
bool IsFactField(const QString &kind)
{
    return kind != QLatin1String("Name") && kind != QLatin1String("Datum") && kind != QLatin1String("Nr");
}

}  // namespace

// Returns at the first fact field. A template made only of {Name}, {Datum} and {Nr} gives false,
// so DocumentFileName skips reading facts.
bool NamesFacts(const QString &nameTemplate)
{
    for (auto it = TemplateField().globalMatch(nameTemplate); it.hasNext();)
        if (IsFactField(it.next().captured(1))) return true;
    return false;
}

// Copies the text between matches and replaces each field; done is where the last match ended, so
// the text after the final field is added on return.
QString ExpandNameTemplate(const QString &nameTemplate, const QString &name, const QDate &date, int number,
                           const facts::TDocumentFacts &facts)
{
    QString out;
    qsizetype done = 0;
    bool factNamed = false, factKnown = false;
    for (auto it = TemplateField().globalMatch(nameTemplate); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += nameTemplate.mid(done, match.capturedStart() - done);
        done = match.capturedEnd();
        const QString kind = match.captured(1);
        if (IsFactField(kind)) {
            // Filled as a filing name fills it, one field at a time.
            const QString value =
                QString::fromStdString(facts::FilingName(match.captured(0).toStdString(), facts, ""));
            factNamed = true;
            factKnown = factKnown || !value.isEmpty();
            // Drops the blank before an unknown fact: "{Art} {Absender}" with only Art known gives
            // "Rechnung " and then "Rechnung".
            if (value.isEmpty() && out.endsWith(u' ')) out.chop(1);
            out += value;
        } else if (kind == QLatin1String("Name")) {
            out += name;
        } else if (kind == QLatin1String("Nr")) {
            out += QString::number(number);
        } else {
            // No colon and an empty format such as "{Datum:}" both give yyyy-MM-dd.
            out += date.toString(match.captured(2).isEmpty() ? QStringLiteral("yyyy-MM-dd") : match.captured(2));
        }
    }
    // If the template names facts and none is known, the whole expansion gives way to the plain
    // name; "{Absender} {Datum}" without a sender yields name, not the date alone.
    if (factNamed && !factKnown) return name;
    return out + nameTemplate.mid(done);
}

QString CleanDocumentName(const QString &text)
{
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    QString name = SanitizeFileName(text, false);
    // Runs of dots become one and leading dots go: "..x" gives ".x", then "x".
    name.replace(dots, QStringLiteral("."));
    while (name.startsWith(u'.')) name.remove(0, 1);
    if (name.size() > kMaxDocumentName) {
        qsizetype cut = kMaxDocumentName;
        // Stepping back from 120 to 119 keeps a surrogate pair whole instead of keeping only its
        // first half.
        if (name[cut - 1].isHighSurrogate()) --cut;  // never half a character
        name.truncate(cut);
    }
    return SanitizeFileName(name, false);  // blanks the cut left at the end
}

QString DocumentFileName(const TScanRequest &request, const scan::TScanDocument &document, int number)
{
    // The document's own name when it has one, else the name the user typed.
    const QString name = document.Name.empty() ? request.TypedName : platform::toQString(document.Name);
    const QString nameTemplate = platform::toQString(request.Profile.NameTemplate);
    const facts::TDocumentFacts facts =
        NamesFacts(nameTemplate) ? ScannedDocumentFacts(document.Words) : facts::TDocumentFacts{};
    // Each step falls back in turn: the cleaned template, then the cleaned typed name, then
    // "Scan".
    QString base = CleanDocumentName(ExpandNameTemplate(nameTemplate, name, request.Date, number, facts));
    if (base.isEmpty()) base = CleanDocumentName(request.TypedName);
    if (base.isEmpty()) base = QStringLiteral("Scan");
    const std::string stem = platform::toStdString(base);
    // Tries n from 0 up to kMaxNumberedName - 1 and returns the first name whose file is not in
    // the folder. When all are taken, the kMaxNumberedName name is returned whether it exists or
    // not.
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const QString file = platform::toQString(platform::NumberedName(stem, n, ".pdf"));
        if (!foundation::SafeFileExists(platform::toStdString(request.Folder + file))) return file;
    }
    return platform::toQString(platform::NumberedName(stem, platform::kMaxNumberedName, ".pdf"));
}

std::vector<std::string> WriteScanDocuments(const TScanRequest &request, std::vector<scan::TScanDocument> documents)
{
    const scan::TScanTextSettings settings = scan::ReadScanTextSettings();
    std::vector<std::string> written;
    // Documents are numbered from 1 by their position. The settings are read once for the whole
    // run.
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const std::string target =
            !request.Target.empty()
                ? request.Target
                : platform::toStdString(request.Folder + DocumentFileName(request, documents[d], static_cast<int>(d) + 1));
        scan::TImage2PDF form;
        form.PdfA = settings.PdfA;
        form.Compact = request.Profile.Compact;
        // DocumentFileName above reads documents[d].Words for facts, so the words may only be
        // moved into the writer after the target is named.
        form.Words = std::move(documents[d].Words);
        if (!form.ConvertImagesToPdf(documents[d].Files, target)) break;
        written.push_back(documents[d].Files.front());
    }
    return written;
}

std::vector<std::string> ScanDocuments(const TScanRequest &request, scan::TScanner *scanner)
{
    const scan::TScanProfile &profile = request.Profile;
    try {
        const scan::TScanTextSettings settings = scan::ReadScanTextSettings();
        std::unique_ptr<ocr::TOcrWorkers> recognition;
        // Dropping blank pages needs the workers even when the profile does not recognise text.
        if (profile.Recognise || profile.DropBlank) {
            ocr::TOcrOptions options;
            options.Languages = settings.Languages;
            options.DropBlank = scan::RecognitionDropsBlank(profile.DropBlank, settings.BlankThreshold);
            // Straightening is done only together with recognition.
            options.Recognise = options.Straighten = profile.Recognise;
            recognition = std::make_unique<ocr::TOcrWorkers>(options);
        }
        scan::TPageFiles pages;  // its scratch folder goes with it, whatever happens
        pages.Recognition = recognition.get();
        pages.ImageFormat = scan::ImageFormatOf(profile.Colour);
        // One file asked for: separator sheets would have nowhere to send the next document.
        pages.Separators = request.Target.empty() ? profile.Separators : scan::skNone;
        const bool scanned =
            scanner != nullptr
                ? scan::ScanPagesToFiles(*scanner, pages, scan::kProfilePageOptions, profile.Resolution)
                : scan::ScanPagesToFiles(pages, scan::kProfilePageOptions, profile.Resolution);
        // A failed or cancelled scan writes nothing.
        if (!scanned) return {};
        std::vector<std::vector<ocr::TOcrWord>> words;
        std::string message;
        if (recognition) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            // Restores the cursor even when FinishRecognition throws.
            const platform::ScopeExit normal([] { QApplication::restoreOverrideCursor(); });
            scan::TScanText text = scan::FinishRecognition(pages, profile.DropBlank, settings.BlankThreshold);
            words = std::move(text.Words);
            message = scan::ScanTextMessage(text);
        }
        std::vector<scan::TScanDocument> documents = scan::SplitDocuments(pages, std::move(words));
        if (documents.empty()) {
            ui::ShowMessageBox(QString::fromStdString(message));
            return {};
        }
        std::vector<std::string> written = WriteScanDocuments(request, std::move(documents));
        // The recognition message is shown only after at least one file was written. An empty
        // document list shows it above instead.
        if (!written.empty() && !message.empty()) ui::ShowMessageBox(QString::fromStdString(message));
        return written;
    } catch (const std::exception &error) {
        ui::ShowMessageBox(QStringLiteral("<b>Scanner-Fehler:<br></b>") + QString::fromStdString(error.what()));
        return {};
    }
}

}  // namespace explorer
