// orvik-sign: the signatures of PDF files for scripts. Says per signature who signed, whether the
// signed bytes are intact, whether the signer's certificate leads to a trusted anchor, and what
// changed after signing.
#include "platform/control_text.h"
#include "platform/json_text.h"
#include "signature/signature_check.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace signature;
using platform::VisibleControls;

// Text from the file, quoted for JSON with its control characters written out.
std::string jsonText(const std::string &text) { return platform::JsonQuoted(VisibleControls(text)); }

// Exit codes. Check keeps the worst code seen: an error (2) outranks invalid (1), which outranks
// valid (0).
constexpr int kValid = 0;
constexpr int kInvalid = 1;
constexpr int kError = 2;

// Printed to stderr with every argument error and to stdout for --help.
const char *kUsage =
    "Aufruf:\n"
    "  orvik-sign check [--json] [--trust ORDNER] DATEI...   prüft die Signaturen von PDF-Dateien\n"
    "  orvik-sign --help                                      diese Hilfe\n"
    "\n"
    "check gibt je Signatur Feld, Unterzeichner, Zeit und die Ergebnisse für Prüfsumme, Signatur,\n"
    "Zertifikatskette und Änderungen nach dem Signieren aus. Vertrauensanker sind die Zertifikate des\n"
    "Systems (/etc/ssl/certs) und die in ORDNER (--trust; ORDNER und seine Dateien müssen dem Benutzer\n"
    "gehören und dürfen für andere nicht beschreibbar sein). Zertifikate aus der Datei selbst sind nie\n"
    "Vertrauensanker. Der Sperrstatus wird nicht geprüft.\n"
    "Steuerzeichen aus der Datei werden als \\x1b oder \\u202e ausgegeben.\n"
    "--json gibt je Datei ein Objekt mit file, signatures und all_checked aus (je Signatur field,\n"
    "signer, time, time_source (zeitstempel oder unterzeichner), digest, signature, chain, changes,\n"
    "verdict (gültig, ungültig oder nicht vertrauenswürdig) und valid).\n"
    "Rückgabewert: 0 jede Datei hat Signaturen und alle sind gültig, vertrauenswürdig und ohne\n"
    "unerlaubte Änderung, 1 sonst (auch für eine Datei ohne Signatur oder mit mehr Signaturen, als\n"
    "geprüft werden), 2 Fehler.\n";

// Part texts can quote file content, such as a refusal or an unsupported sub-filter name, so their
// control characters are written out too.
std::string partText(const CheckPart &part) { return VisibleControls(part.text); }

// One block per signature, numbered from 1, with document timestamps labelled apart. The time
// source is appended in parentheses only when one was set.
void printText(const std::string &file, const FileReport &report) {
    std::cout << VisibleControls(file) << "\n";
    if (report.signatures.empty())
        std::cout << "  keine Signatur\n";
    for (std::size_t i = 0; i < report.signatures.size(); ++i) {
        const SignatureReport &s = report.signatures[i];
        const auto &f = s.field;
        std::cout << "  " << (f.documentTimestamp ? "Dokumentzeitstempel " : "Signatur ") << (i + 1) << "\n"
                  << "    Feld: " << VisibleControls(f.fieldName) << "\n"
                  << "    Unterzeichner: " << VisibleControls(s.signer) << "\n"
                  << "    Zeit: " << VisibleControls(s.time) << (s.timeSource.empty() ? "" : " (" + s.timeSource + ")") << "\n";
        if (!f.reason.empty())
            std::cout << "    Grund: " << VisibleControls(f.reason) << "\n";
        if (!f.location.empty())
            std::cout << "    Ort: " << VisibleControls(f.location) << "\n";
        std::cout << "    Revision: " << f.revision << " von " << f.revisions << "\n"
                  << "    Prüfsumme: " << partText(s.digest) << "\n"
                  << "    Signatur: " << partText(s.signature) << "\n"
                  << "    Zertifikatskette: " << partText(s.chain) << " (" << SignatureReport::kRevocation << ")\n";
        for (const std::string &subject : s.chainSubjects)
            std::cout << "      " << VisibleControls(subject) << "\n";
        std::cout << "    Änderungen danach: " << VisibleControls(s.changes.Describe()) << "\n"
                  << "    Ergebnis: " << VisibleControls(VerdictOf(s).text) << "\n";
    }
    // Printed only when fields were left out, either past the field cap or because the CPU budget
    // ran out.
    if (!report.AllChecked())
        std::cout << "  " << report.UncheckedText() << "\n";
}

// One JSON object per file on a single line. The (i ? "," : "") prefix joins the signatures.
// time_source is the fixed word chosen from timestamped, not the German timeSource text shown in
// the plain output.
void printJson(const std::string &file, const FileReport &report) {
    std::cout << "{\"file\":" << jsonText(file) << ",\"signatures\":[";
    for (std::size_t i = 0; i < report.signatures.size(); ++i) {
        const SignatureReport &s = report.signatures[i];
        std::cout << (i ? "," : "") << "{\"field\":" << jsonText(s.field.fieldName) << ",\"signer\":" << jsonText(s.signer)
                  << ",\"time\":" << jsonText(s.time)
                  << ",\"time_source\":\"" << (s.timestamped ? "zeitstempel" : "unterzeichner") << "\""
                  << ",\"digest\":" << jsonText(s.digest.text) << ",\"signature\":" << jsonText(s.signature.text)
                  << ",\"chain\":" << jsonText(s.chain.text) << ",\"changes\":" << jsonText(s.changes.Describe())
                  << ",\"verdict\":\"" << VerdictWord(VerdictOf(s).verdict) << "\""
                  << ",\"valid\":" << (s.Valid() ? "true" : "false") << "}";
    }
    std::cout << "],\"all_checked\":" << (report.AllChecked() ? "true" : "false") << "}\n";
}

// Options and files may be mixed. For example, "--trust certs a.pdf --json" gives folder certs,
// file a.pdf and JSON output. A repeated --trust keeps the last folder, and any other argument
// starting with "--" is refused, so no file name may start with it.
int Check(const std::vector<std::string> &args) {
    bool json = false;
    CheckOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--trust") {
            if (i + 1 >= args.size()) {
                std::cerr << "check: --trust ohne Ordner\n" << kUsage;
                return kError;
            }
            // The pre-increment consumes the folder argument, so the folder is not also taken as a
            // file.
            options.trust.extraFolder = args[++i];
        } else if (args[i].starts_with("--")) {
            std::cerr << "check: unbekannte Option " << args[i] << "\n" << kUsage;
            return kError;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.empty()) {
        std::cerr << "check: keine Datei angegeben\n" << kUsage;
        return kError;
    }
    // The trust folder is judged once, before any file.
    std::string reason;
    // On failure, reason holds the message. On success, the one store is shared by every file.
    const TrustStorePtr store = MakeTrustStore(options.trust, reason);
    if (!store) {
        std::cerr << reason << "\n";
        return kError;
    }
    int result = kValid;
    for (const std::string &file : files) {
        // options.now is never set here and stays 0, so each check uses the present time.
        const FileReport report = CheckFile(file, *store, options.now);
        // An unreadable file sets the error code, but in JSON mode it still gets its object, so
        // there is one line per file.
        if (!report.error.empty()) {
            std::cerr << file << ": " << report.error << "\n";
            result = kError;
            if (json)
                printJson(file, report);
            continue;
        }
        json ? printJson(file, report) : printText(file, report);
        // A file with no signatures counts as invalid, and so does one with unchecked fields. For
        // example, two signatures with one untrusted give 1.
        const bool allValid = !report.signatures.empty() && report.AllChecked() &&
                              std::all_of(report.signatures.begin(), report.signatures.end(),
                                          [](const SignatureReport &s) { return s.Valid(); });
        // std::max keeps an earlier error code of 2 from being lowered to 1.
        if (!allValid)
            result = std::max(result, kInvalid);
    }
    return result;
}

}  // namespace

// With no arguments, the usage goes to stderr with code 2. "--help" or "-h" prints it to stdout
// with code 0. "check" hands the remaining arguments to Check, and any other command is an error.
int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << kUsage;
        return kError;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return kValid;
    }
    if (args[0] == "check")
        return Check({args.begin() + 1, args.end()});
    std::cerr << "unbekannter Befehl: " << args[0] << "\n" << kUsage;
    return kError;
}
