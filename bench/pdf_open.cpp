// pdf_open [--password P] FILE...
// Opens each PDF with the direct-access reader, counts its pages and prints the time beside the
// time of `qpdf --show-npages` on the same file (best of five runs each).

#include "command_line.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Calls work the given number of times and returns the fastest wall time in milliseconds; with
// zero runs it returns the 1e30 start value.
double bestOf(int runs, const auto &work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

// Wraps s in single quotes for the shell, turning each quote inside into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s', and an empty password becomes ''.
std::string shellQuote(const std::string &s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

constexpr const char *kUsage =
    "usage: pdf_open [--password P] FILE...\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--password", true}});
    std::string password;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password" && i + 1 < argc)
            password = argv[++i];
        else
            files.push_back(arg);
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Without qpdf on the PATH, its column stays 0 and the ratio prints as 0.0x.
    const bool haveQpdf = std::system("command -v qpdf >/dev/null 2>&1") == 0;
    std::printf("%-50s %8s %12s %12s %8s\n", "file", "pages", "ours ms", "qpdf ms", "ratio");
    for (const auto &file : files) {
        int pages = -1;
        // Each run opens the file anew, so pages holds the last run's count, or -1 when it does
        // not open.
        const double ours = bestOf(5, [&] {
            pdf::TSmartPDFLink link(file, password, true);
            pages = link.OK() ? link.Document()->GetPageCount() : -1;
        });
        double theirs = 0;
        if (haveQpdf) {
            const std::string command = "qpdf --password=" + shellQuote(password) + " --show-npages " + shellQuote(file) + " >/dev/null 2>&1";
            // The exit status is ignored, so a qpdf that fails still reports its time.
            theirs = bestOf(5, [&] { (void)std::system(command.c_str()); });
        }
        if (pages < 0)
            std::printf("%-50s %8s %12.3f %12.3f\n", file.c_str(), "failed", ours, theirs);
        else
            std::printf("%-50s %8d %12.3f %12.3f %8.1fx\n", file.c_str(), pages, ours, theirs, ours > 0 ? theirs / ours : 0.0);
    }
    return 0;
}
