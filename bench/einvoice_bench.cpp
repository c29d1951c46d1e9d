// einvoice_bench FILE...: the time to read and check one e-invoice in process (XML parse, model,
// every rule), as the median of repeated runs per file, and the whole set's median per invoice.
#include "command_line.h"
#include "einvoice/invoice_reader.h"
#include "einvoice/rules.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

constexpr const char *kUsage =
    "usage: einvoice_bench FILE...\n";

int main(int argc, char **argv) {
    // No options and any number of words: every argument is an invoice file, and the test that
    // follows refuses a run with none.
    bench::CheckCommandLine(argc, argv, kUsage, {});
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    constexpr int kRuns = 200;
    std::vector<double> medians;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string xml = bytes.str();
        std::vector<double> times;
        size_t findings = 0;
        // Each run is timed on the wall clock in microseconds and covers both the read and, for an
        // invoice, the rule check.
        for (int run = 0; run < kRuns; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const einvoice::ReadResult read = einvoice::ReadInvoice(xml);
            if (read.status == einvoice::ReadStatus::Invoice)
                findings = einvoice::CheckInvoice(read.invoice).size();
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        // nth_element puts the value at index 100 in place; with 200 samples this is the upper of
        // the two middle values, not their average.
        std::nth_element(times.begin(), times.begin() + kRuns / 2, times.end());
        medians.push_back(times[kRuns / 2]);
        std::printf("%9.1f us  %7zu bytes  %zu findings  %s\n", times[kRuns / 2], xml.size(), findings, argv[i]);
    }
    // The median over all files' medians; with one file it is that file's own figure.
    std::nth_element(medians.begin(), medians.begin() + long(medians.size() / 2), medians.end());
    std::printf("median per invoice: %.1f us over %zu files\n", medians[medians.size() / 2], medians.size());
    return 0;
}
