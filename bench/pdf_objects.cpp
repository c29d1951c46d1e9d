// pdf_objects [--password P] FILE
// Resolves every object of a PDF twice through the document (decrypted, cached) and prints the
// time and the peak resident memory: an open document must hold memory proportional to its
// cache, not to the number of objects read.

#include "command_line.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kUsage =
    "usage: pdf_objects [--password P] FILE\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--password", true}}, 1);
    std::string password;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password" && i + 1 < argc)
            password = argv[++i];
        else
            file = arg;
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pdf::TSmartPDFLink link(file, password, true);
    if (!link.OK()) {
        std::fprintf(stderr, "%s: does not open\n", file.c_str());
        return 1;
    }
    const std::vector<std::int32_t> numbers = link.Reader()->ObjectNumbers(SIZE_MAX);
    std::size_t found = 0;
    std::size_t bytes = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::int32_t n : numbers)
            if (pdf::TPDFObject *obj = link.Document()->Resolve(n, link.Reader()->StoredGeneration(n))) {
                ++found;
                if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(obj))
                    bytes += stream->GetRawData().size();
            }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-40s objects %zu (twice) stream bytes %zu  %.1f ms  peak RSS %.1f MB\n", file.c_str(), found / 2, bytes / 2, ms,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
