// pdf_repair [--pages N] [--keep DIR]
//   Makes an N-page file (1000 by default) and a copy whose cross-reference table and trailer are
//   deleted, then times opening each and counting its pages in whole processes (this program with
//   --count) against `mutool info` and `mutool draw` of page 1 (72 dpi, thrown away) (best of five runs each, wall and CPU time),
//   and prints the heap the open keeps in this process (glibc's allocated bytes after the open
//   minus before) for both copies. The scan itself reads the file in blocks of 1 MiB.
// pdf_repair --count FILE...
//   Opens each file and prints "<pages>\t<file>", -1 when it cannot open it (one process: the
//   damaged-corpus comparison of tests/pdf_corpus/make_damaged.py runs it).

#include "command_line.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

int count(const std::string &file) {
    pdf::TSmartPDFLink link(file, "", true);
    return link.OK() ? link.Document()->GetPageCount() : -1;
}

// An N-page file: a catalog, one Pages node, a font, and per page a page and its text content.
std::string makeFile(int pages, bool withTable) {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string &body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < pages; ++p)
        kids += std::to_string(4 + 2 * p) + " 0 R ";
    object("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int p = 0; p < pages; ++p) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
               std::to_string(5 + 2 * p) + " 0 R >>");
        std::string content = "BT /F1 11 Tf 72 720 Td 14 TL\n";
        for (int line = 0; line < 40; ++line)
            content += "(Page " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) + " of the repair bench) '\n";
        content += "ET";
        object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::size_t xref = out.size();
    if (withTable) {
        out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (std::size_t at : offsets) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\n";
    }
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

struct Run {
    double ms = 1e30;  // best wall time of the runs
    double cpuMs = 1e30;  // best user + system time: steadier than wall time on a busy machine
    int status = -1;
};

Run timeProcess(std::vector<std::string> args, int runs) {
    Run best;
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (int i = 0; i < runs; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const auto start = Clock::now();
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return best;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        posix_spawn_file_actions_destroy(&actions);
        best.ms = std::min(best.ms, ms);
        const auto toMs = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
        best.cpuMs = std::min(best.cpuMs, toMs(usage.ru_utime) + toMs(usage.ru_stime));
        best.status = status;
    }
    return best;
}

// Heap bytes the open keeps while the link lives.
long heapKept(const std::string &file, int &pages, bool &repaired) {
    const long before = static_cast<long>(mallinfo2().uordblks);
    pdf::TSmartPDFLink link(file, "", true);
    pages = link.OK() ? link.Document()->GetPageCount() : -1;
    repaired = link.OK() && link.Reader()->WasRepaired();
    return static_cast<long>(mallinfo2().uordblks) - before;
}

}  // namespace

constexpr const char *kUsage =
    "usage: pdf_repair [--pages N] [--keep DIR]\n"
    "       pdf_repair --count FILE...\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--count"}, {"--pages", true}, {"--keep", true}});
    int pages = 1000;
    std::string keep;
    std::vector<std::string> files;
    bool countMode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--count")
            countMode = true;
        else if (arg == "--pages" && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else if (arg == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else
            files.push_back(arg);
    }
    if (countMode) {
        for (const auto &file : files)
            std::printf("%d\t%s\n", count(file), file.c_str());
        return 0;
    }
    const std::filesystem::path dir = keep.empty() ? std::filesystem::temp_directory_path() / ("pdf_repair." + std::to_string(getpid())) : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);
    const auto intact = dir / "intact.pdf", damaged = dir / "no_table.pdf";
    std::ofstream(intact, std::ios::binary) << makeFile(pages, true);
    std::ofstream(damaged, std::ios::binary) << makeFile(pages, false);
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("%d pages, %.1f MB\n", pages, static_cast<double>(std::filesystem::file_size(damaged)) / 1e6);
    std::printf("%-12s %-22s %10s %10s\n", "file", "process", "wall ms", "cpu ms");
    for (const auto &file : {intact, damaged}) {
        const std::string name = file.filename().string();
        const std::vector<std::pair<const char *, std::vector<std::string>>> commands = {
            {"ours --count", {self, "--count", file.string()}},
            {"mutool info", {"mutool", "info", file.string()}},
            {"mutool draw page 1", {"mutool", "draw", "-q", "-F", "pgm", "-o", "/dev/null", file.string(), "1"}},
        };
        for (const auto &[label, args] : commands) {
            const Run r = timeProcess(args, 5);
            std::printf("%-12s %-22s %10.1f %10.1f%s\n", name.c_str(), label, r.ms, r.cpuMs, r.status == 0 ? "" : "  (failed)");
        }
    }
    for (const auto &file : {intact, damaged}) {
        int n = 0;
        bool repaired = false;
        const long kept = heapKept(file.string(), n, repaired);
        std::printf("%-12s pages %d, repaired %s, heap kept by the open %ld bytes (%.2fx the file)\n",
                    file.filename().string().c_str(), n, repaired ? "yes" : "no", kept,
                    static_cast<double>(kept) / static_cast<double>(std::filesystem::file_size(file)));
    }
    if (keep.empty())
        std::filesystem::remove_all(dir);
    return 0;
}
