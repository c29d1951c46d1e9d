// orvik-einvoice: e-invoices (XRechnung, ZUGFeRD/Factur-X) for scripts. Checks them against the
// standard's business rules, prints them readably, and takes the XML out of a PDF unchanged.
#include "einvoice/embedded/embedded_invoice.h"
#include "einvoice/invoice_reader.h"
#include "einvoice/invoice_text.h"
#include "einvoice/readable_invoice.h"
#include "einvoice/page_agreement.h"
#include "einvoice/pdf/invoice_pdf.h"
#include "einvoice/rules.h"
#include "einvoice/xml_document.h"
#include "platform/json_text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace einvoice;

// Exit codes. Check keeps the largest over all files, so an error outranks an invalid file, which
// outranks a valid one.
constexpr int kValid = 0;
constexpr int kInvalid = 1;
constexpr int kError = 2;

const char *kUsage =
    "Aufruf:\n"
    "  orvik-einvoice check [--json] DATEI...   prüft E-Rechnungen (XML oder PDF mit eingebetteter Rechnung)\n"
    "  orvik-einvoice show DATEI                zeigt die Rechnung als lesbaren Text\n"
    "  orvik-einvoice extract DATEI.pdf AUS.xml schreibt die eingebettete Rechnung unverändert heraus\n"
    "  orvik-einvoice topdf DATEI.xml [AUS.pdf] schreibt die Rechnung als lesbares PDF (neben die XML-Datei;\n"
    "                                           ein belegter Name wird zu NAME[1].pdf, ...)\n"
    "  orvik-einvoice --help                    diese Hilfe\n"
    "\n"
    "check gibt je Datei Art, Syntax, Spezifikation und Profil aus und jede verletzte Regel als\n"
    "Zeile ID<TAB>fatal|warning<TAB>Text<TAB>Ort. Bei einem PDF mit eingebetteter Rechnung muss die\n"
    "Seite Rechnungsnummer und Zahlbetrag zeigen, sonst die Warnung ORVIK-PDF-1.\n"
    "Rückgabewert: 0 alle Dateien gültige E-Rechnungen (Warnungen erlaubt), 1 eine ungültig oder\n"
    "keine E-Rechnung (extract: keine eingebettet), 2 Fehler (Grund auf der Standardfehlerausgabe).\n";

// The invoice's XML bytes of a file: the file itself, or the invoice a PDF embeds.
struct Source {
    // The XML bytes, read whole from the file or taken from the PDF's attachment;
    // ReadInvoiceTaking later takes them over.
    std::string bytes;
    // True only when the bytes came out of a PDF; CheckFile then adds the attachment name to the
    // kind and compares the page with the data.
    bool embedded = false;
    std::string attachment;
};

// NoInvoice means a PDF without an embedded invoice, which callers treat as not an e-invoice
// rather than as a failure.
enum class SourceStatus { Read, NoInvoice, Error };

SourceStatus ReadSource(const fs::path &file, Source &source, std::string &reason) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // A missing path, or one that is not a regular file, stops here with one reason for both.
    if (ec || !fs::is_regular_file(file, ec)) {
        reason = "nicht lesbar";
        return SourceStatus::Error;
    }
    // The PDF test comes before the size limit: a PDF may be larger than 16 MB, and only its
    // attachment is held to kMaxXmlBytes.
    if (einvoice::LooksLikePdf(file)) {
        einvoice::EmbeddedInvoice embedded;
        // Each status maps to one SourceStatus; for Error the reason FindEmbeddedInvoice wrote is
        // passed through.
        switch (einvoice::FindEmbeddedInvoice(file, embedded, reason)) {
        case einvoice::EmbeddedStatus::Found:
            source = Source{std::move(embedded.bytes), true, embedded.name};
            return SourceStatus::Read;
        case einvoice::EmbeddedStatus::None:
            reason = "keine eingebettete E-Rechnung";
            return SourceStatus::NoInvoice;
        case einvoice::EmbeddedStatus::Error:
            return SourceStatus::Error;
        }
    }
    if (size > kMaxXmlBytes) {
        reason = "größer als 16 MB";
        return SourceStatus::Error;
    }
    // Read into one buffer of the file's size: the invoice's bytes are held once.
    std::ifstream in(file, std::ios::binary);
    source.bytes.resize(size);
    in.read(source.bytes.data(), std::streamsize(size));
    // A short read, for instance from a file that shrank after file_size, counts as unreadable
    // rather than as a shorter invoice.
    if (!in || in.gcount() != std::streamsize(size)) {
        reason = "nicht lesbar";
        return SourceStatus::Error;
    }
    return SourceStatus::Read;
}

// Gives the text as a JSON string literal, quotes included, via platform::JsonQuoted.
std::string Json(std::string_view text) { return platform::JsonQuoted(text); }

std::string SyntaxLabel(Syntax syntax) {
    // Anything that is neither Cii nor Zugferd1 is labelled UBL.
    return syntax == Syntax::Cii ? "CII" : syntax == Syntax::Zugferd1 ? "CII (ZUGFeRD 1.0)" : "UBL";
}

// One file's verdict; prints it as text or as one JSON object. Returns the exit code it asks for.
int CheckFile(const fs::path &file, bool json) {
    Source source;
    std::string reason;
    const SourceStatus status = ReadSource(file, source, reason);
    ReadResult read;
    if (status == SourceStatus::Read) {
        // The bytes are moved into the reader, so source.bytes is not used afterwards; only
        // embedded and attachment are.
        read = ReadInvoiceTaking(std::move(source.bytes));
        if (read.status != ReadStatus::Invoice)
            reason = read.reason;
    }
    // A Refused read counts as an error (exit 2), not as an invalid invoice; NoInvoice and
    // NotInvoice go to the next branch with exit 1.
    const bool isError = status == SourceStatus::Error || (status == SourceStatus::Read && read.status == ReadStatus::Refused);
    if (isError) {
        std::cerr << file.string() << ": " << reason << "\n";
        // A script reading the objects learns which file failed, and why, as from the others.
        if (json)
            std::cout << "{\"file\":" << Json(file.string()) << ",\"rules_version\":" << Json(kRulesVersion)
                      << ",\"kind\":null,\"syntax\":null,\"specification\":null,\"profile\":null,\"valid\":false,\"rules\":[],"
                      << "\"error\":" << Json(reason) << ",\"exit\":" << kError << "}\n";
        return kError;
    }
    // By now status is Read or NoInvoice; read.status is only consulted for Read, so its default
    // value never decides.
    if (status == SourceStatus::NoInvoice || read.status == ReadStatus::NotInvoice) {
        if (json)
            std::cout << "{\"file\":" << Json(file.string()) << ",\"rules_version\":" << Json(kRulesVersion)
                      << ",\"kind\":\"keine E-Rechnung\",\"syntax\":null,"
                      << "\"specification\":null,\"profile\":null,\"valid\":false,\"rules\":[],\"note\":" << Json(reason)
                      << ",\"exit\":" << kInvalid << "}\n";
        else
            std::cout << "Datei: " << file.string() << "\nErgebnis: keine E-Rechnung (" << reason << ")\n\n";
        return kInvalid;
    }
    const Invoice &inv = read.invoice;
    // For example, a PDF whose attachment is factur-x.xml gives the syntax name followed by " (in
    // PDF eingebettet: factur-x.xml)".
    const std::string kind = SyntaxName(inv.syntax) + (source.embedded ? " (in PDF eingebettet: " + source.attachment + ")" : "");
    std::vector<Finding> findings;
    // A non-empty note means a profile the rules do not judge; CheckInvoice is then not run, and
    // findings hold at most the page disagreement.
    const std::string note = ProfileNote(read.profile);
    if (note.empty())
        findings = CheckInvoice(inv);
    // The page a person reads must tell the same invoice as the data a program reads.
    if (source.embedded) {
        PageLines lines;
        std::string pageReason;
        // When the page text cannot be read, pageReason is dropped and no page finding is added;
        // the verdict then rests on the data alone.
        if (einvoice::ReadPageLines(file, lines, pageReason)) {
            if (auto disagreement = CheckPageAgreement(inv, lines))
                findings.push_back(std::move(*disagreement));
        }
    }
    int fatal = 0;
    int warnings = 0;
    // Each finding counts once, as fatal or else as a warning; only fatal ones make the invoice
    // invalid.
    for (const Finding &f : findings)
        (f.flag == Flag::Fatal ? fatal : warnings) += 1;
    // Only what the rules judged is valid: an incomplete profile or an invoice older than the
    // standard is said so, never passed.
    const bool valid = note.empty() && fatal == 0;
    if (json) {
        std::cout << "{\"file\":" << Json(file.string()) << ",\"rules_version\":" << Json(kRulesVersion)
                  << ",\"kind\":" << Json(kind) << ",\"syntax\":"
                  << Json(SyntaxLabel(inv.syntax)) << ",\"specification\":" << Json(read.profile.specification)
                  << ",\"profile\":" << Json(read.profile.profile) << ",\"valid\":"
                  << (!read.profile.standardRules ? "null" : valid ? "true" : "false");
        if (!note.empty())
            std::cout << ",\"note\":" << Json(note);
        std::cout << ",\"rules\":[";
        for (size_t i = 0; i < findings.size(); ++i)
            std::cout << (i ? "," : "") << "{\"id\":" << Json(findings[i].id) << ",\"flag\":" << Json(FlagName(findings[i].flag))
                      << ",\"text\":" << Json(findings[i].text) << ",\"location\":" << Json(findings[i].location) << "}";
        std::cout << "],\"exit\":" << (valid ? kValid : kInvalid) << "}\n";
    } else {
        std::cout << "Datei: " << file.string() << "\nArt: " << kind << "\nSyntax: " << SyntaxLabel(inv.syntax)
                  << "\nSpezifikation: " << read.profile.specification << "\nProfil: " << read.profile.profile << "\n";
        if (!note.empty())
            std::cout << "Ergebnis: " << note << "\n";
        else
            std::cout << "Ergebnis: " << (valid ? "gültig" : "ungültig") << " (" << fatal << " fatal, " << warnings << (warnings == 1 ? " Warnung)\n" : " Warnungen)\n");
        for (const Finding &f : findings)
            std::cout << f.id << '\t' << FlagName(f.flag) << '\t' << f.text << '\t' << f.location << '\n';
        std::cout << '\n';
    }
    return valid ? kValid : kInvalid;
}

int Check(const std::vector<std::string> &args) {
    bool json = false;
    std::vector<std::string> files;
    for (const std::string &arg : args) {
        if (arg == "--json")
            json = true;
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::cerr << "check: keine Datei angegeben\n" << kUsage;
        return kError;
    }
    int result = kValid;
    // Every file is checked even after a failure; for example, results 0, 2, 1 give 2.
    for (const std::string &file : files)
        result = std::max(result, CheckFile(file, json));
    return result;
}

// The invoice of one file for show and topdf; otherwise the reason on standard error and the
// exit code: notInvoice for a file that is no e-invoice, kError when it could not be read.
std::optional<ReadResult> ReadOneInvoice(const std::string &file, int notInvoice, int &exitCode) {
    Source source;
    std::string reason;
    const SourceStatus status = ReadSource(file, source, reason);
    // Read errors and the NoInvoice reason both go to standard error; only the exit code tells
    // them apart.
    if (status != SourceStatus::Read) {
        std::cerr << file << ": " << reason << "\n";
        exitCode = status == SourceStatus::NoInvoice ? notInvoice : kError;
        return std::nullopt;
    }
    ReadResult read = ReadInvoiceTaking(std::move(source.bytes));
    if (read.status != ReadStatus::Invoice) {
        std::cerr << file << ": " << (read.reason.empty() ? "keine E-Rechnung" : read.reason) << "\n";
        // Refused and any other non-invoice status give kError; only NotInvoice gives the caller's
        // code.
        exitCode = read.status == ReadStatus::NotInvoice ? notInvoice : kError;
        return std::nullopt;
    }
    return read;
}

int Show(const std::vector<std::string> &args) {
    if (args.size() != 1) {
        std::cerr << "show: genau eine Datei angeben\n" << kUsage;
        return kError;
    }
    int exitCode = kValid;
    // show passes kError as the code for a non-invoice file, so it never exits with 1.
    const std::optional<ReadResult> read = ReadOneInvoice(args[0], kError, exitCode);
    if (!read)
        return exitCode;
    // Code names are looked up under /usr/share; the profile note, if any, follows the text.
    std::cout << InvoiceText(read->invoice, IsoCodeNames("/usr/share"));
    if (const std::string note = ProfileNote(read->profile); !note.empty())
        std::cout << "\n" << note << "\n";
    return kValid;
}

int Extract(const std::vector<std::string> &args) {
    if (args.size() != 2) {
        std::cerr << "extract: DATEI.pdf und AUS.xml angeben\n" << kUsage;
        return kError;
    }
    // Only the PDF sniff is required here; the size of the PDF itself is not limited.
    if (!einvoice::LooksLikePdf(args[0])) {
        std::cerr << args[0] << ": kein PDF\n";
        return kError;
    }
    einvoice::EmbeddedInvoice embedded;
    std::string reason;
    // None gives exit 1, as the usage text says; Error passes FindEmbeddedInvoice's reason
    // through.
    switch (einvoice::FindEmbeddedInvoice(args[0], embedded, reason)) {
    case einvoice::EmbeddedStatus::None:
        std::cerr << args[0] << ": keine eingebettete E-Rechnung\n";
        return kInvalid;
    case einvoice::EmbeddedStatus::Error:
        std::cerr << args[0] << ": " << reason << "\n";
        return kError;
    case einvoice::EmbeddedStatus::Found:
        break;
    }
    // O_EXCL: an existing file (or a link planted in its place) is never written over.
    const int fd = ::open(args[1].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        std::cerr << args[1] << ": " << (errno == EEXIST ? "existiert bereits, wird nicht überschrieben" : "kann nicht angelegt werden") << "\n";
        return kError;
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop advances by what each call wrote.
    while (written < embedded.bytes.size()) {
        const ssize_t n = ::write(fd, embedded.bytes.data() + written, embedded.bytes.size() - written);
        // An interrupted call is retried; any other error or a zero-byte write ends the loop short
        // of the full size.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // close runs only once every byte was written, and a failing close counts as a failed write as
    // well.
    const bool ok = written == embedded.bytes.size() && ::close(fd) == 0;
    // The partly written file is removed; O_EXCL makes sure it is the one this call created, not
    // an earlier file.
    if (!ok) {
        ::unlink(args[1].c_str());
        std::cerr << args[1] << ": Schreiben fehlgeschlagen\n";
        return kError;
    }
    return kValid;
}

int ToPdf(const std::vector<std::string> &args) {
    if (args.empty() || args.size() > 2) {
        std::cerr << "topdf: DATEI.xml und wahlweise AUS.pdf angeben\n" << kUsage;
        return kError;
    }
    int exitCode = kValid;
    // topdf passes kInvalid, so a file that is no e-invoice exits with 1, as in check.
    const std::optional<ReadResult> read = ReadOneInvoice(args[0], kInvalid, exitCode);
    if (!read)
        return exitCode;
    // Without an output name, InvoicePdfName derives one from the XML path.
    const fs::path wanted = args.size() == 2 ? fs::path(args[1]) : InvoicePdfName(args[0]);
    std::string reason;
    const fs::path written =
        WriteInvoicePdf(read->invoice, IsoCodeNames("/usr/share"), wanted, fs::path(args[0]).filename().string(), reason);
    if (written.empty()) {
        std::cerr << wanted.string() << ": " << reason << "\n";
        return kError;
    }
    // The path actually written is printed; it may differ from wanted when that name is already
    // taken.
    std::cout << written.string() << "\n";
    return kValid;
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return kError;
    }
    const std::string command = args.front();
    // The command is removed so that each handler gets only its own arguments.
    args.erase(args.begin());
    // Help goes to standard output with exit 0; a missing or unknown command prints the usage to
    // standard error with exit 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return kValid;
    }
    if (command == "check")
        return Check(args);
    if (command == "show")
        return Show(args);
    if (command == "extract")
        return Extract(args);
    if (command == "topdf")
        return ToPdf(args);
    std::cerr << "unbekannter Befehl: " << command << "\n" << kUsage;
    return kError;
}
