// search_bench recall --db DB PDF...
//   For every PDF (indexed in DB before): the distinct words pdftotext finds in it, each asked
//   as a query; prints the share found in that file, per file and pooled over all.
// search_bench corpus --db DB --pages N [--root NAME]
//   Fills DB with N pages of made German letters and invoices (known words, amounts, IBANs),
//   straight through the index interface; prints the CPU time per page (this process, and for a
//   server on this machine its process too). With a root, the paths are stored as a shared index
//   stores them ("NAME/ordner0/brief0.pdf"), so that a server's row rules by root apply.
// search_bench queries --db DB [--runs N] [QUERY...]
//   Times single words, compounds, phrases and prefixes on DB (each N times): p50, p95, max, and
//   the mean CPU time of a query (with a server's). The queries given replace those made for the
//   corpus (for an index of real documents).
// DB is a SQLite file or a server's URI (postgresql://...).

#include "command_line.h"
#include "search/index/pg_search_index.h"
#include "search/index/search_query.h"
#include "search/index/sqlite_search_index.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string pdftotext(const std::string &pdf) {
    const std::string command = "pdftotext -q '" + pdf + "' - 2>/dev/null";
    std::string out;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::unique_ptr<search::TSearchIndex> openIndex(const std::string &db, bool write) {
    if (search::IsServerUri(db))
        return std::make_unique<search::TPgSearchIndex>(
            db, std::nullopt, write ? search::TPgSearchIndex::TMode::Write : search::TPgSearchIndex::TMode::Read);
    return std::make_unique<search::TSQLiteSearchIndex>(
        db, write ? search::TSQLiteSearchIndex::TMode::Write : search::TSQLiteSearchIndex::TMode::Read);
}

double ownCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system time of another process on this machine (a server's), 0 when it cannot be read.
double processCpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atof(field.c_str());
        if (i == 15)
            stime = std::atof(field.c_str());
    }
    return (utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

int recall(const std::string &db, const std::vector<std::string> &pdfs) {
    const std::unique_ptr<search::TSearchIndex> opened = openIndex(db, false);
    search::TSearchIndex &index = *opened;
    std::size_t allWords = 0, allFound = 0;
    double lowest = 1;
    std::string lowestFile;
    for (const std::string &pdf : pdfs) {
        std::set<std::string> words;
        std::istringstream in(pdftotext(pdf));
        for (std::string w; in >> w;)
            words.insert(w);
        const std::string path = fs::canonical(pdf).string();
        std::size_t found = 0;
        std::vector<std::string> missed;
        for (const std::string &w : words) {
            const search::TSearchQuery q = search::ParseQuery(w);
            // Nothing to search for (punctuation alone) counts as found.
            const bool hit = q.Empty() || index.FileMatches(q, path);
            found += hit;
            if (!hit && missed.size() < 5)
                missed.push_back(w);
        }
        const double share = words.empty() ? 1 : double(found) / double(words.size());
        std::printf("%6.2f %%  %5zu/%-5zu  %s", 100 * share, found, words.size(), pdf.c_str());
        for (const std::string &m : missed)
            std::printf("  [%s]", m.c_str());
        std::printf("\n");
        allWords += words.size();
        allFound += found;
        if (!words.empty() && share < lowest) {
            lowest = share;
            lowestFile = pdf;
        }
    }
    std::printf("pooled: %.3f %% of %zu distinct words; lowest file %.2f %% (%s)\n",
                allWords ? 100.0 * double(allFound) / double(allWords) : 100.0, allWords, 100 * lowest, lowestFile.c_str());
    return 0;
}

// Made pages: letters and invoices from a small vocabulary, with numbered customers, amounts and IBANs.
int corpus(const std::string &db, int pages, const std::string &root) {
    const std::vector<std::string> words = {
        "Sehr", "geehrte", "Damen", "und", "Herren", "vielen", "Dank", "für", "Ihre", "Bestellung", "Rechnung",
        "Stromrechnung", "Wasserrechnung", "Gutschrift", "Mahnung", "Zahlungserinnerung", "Lieferschein", "Vertrag",
        "Kündigung", "Versicherung", "Beitrag", "Nebenkostenabrechnung", "Heizöl", "Grundsteuer", "Müller", "Schäfer",
        "Größe", "Straße", "Überweisung", "Konto", "bitte", "überweisen", "Sie", "den", "Betrag", "bis", "zum",
        "Monatsende", "mit", "freundlichen", "Grüßen", "Anlage", "Seite", "Datum", "Kundennummer", "Auftrag",
        "Lieferung", "Zählerstand", "Kilowattstunden", "Abschlag", "Steuer", "Umsatzsteuer", "netto", "brutto"};
    std::mt19937 rng(59);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    const std::unique_ptr<search::TSearchIndex> opened = openIndex(db, true);
    search::TSearchIndex &index = *opened;
    const auto *server = dynamic_cast<const search::TPgSearchIndex *>(opened.get());
    const double ownBefore = ownCpuSeconds();
    const double serverBefore = server ? processCpuSeconds(server->ServerProcess()) : 0;
    const auto start = std::chrono::steady_clock::now();
    const int pagesPerFile = 4;
    for (int file = 0; file * pagesPerFile < pages; ++file) {
        std::vector<search::TPageText> texts;
        for (int p = 1; p <= pagesPerFile; ++p) {
            std::string text;
            for (int w = 0; w < 250; ++w)
                (text += words[pick(rng)]) += (w % 12 == 11 ? "\n" : " ");
            text += "Kunde " + std::to_string(100000 + file) + " Betrag " + std::to_string(rng() % 10000) + "," +
                    std::to_string(10 + rng() % 90) + " EUR IBAN DE" + std::to_string(10 + rng() % 90) + " 3704 0044 " +
                    std::to_string(1000 + file % 9000) + " 0130 00";
            texts.push_back({p, std::move(text)});
        }
        if (file % 500 == 0)
            index.Begin();
        index.PutFile({(root.empty() ? std::string("/korpus") : root) + "/ordner" + std::to_string(file / 1000) + "/brief" + std::to_string(file) + ".pdf",
                       {file, file}},
                      "brief" + std::to_string(file) + ".pdf", texts);
        if (file % 500 == 499 || (file + 1) * pagesPerFile >= pages)
            index.Commit();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double own = ownCpuSeconds() - ownBefore;
    const double serverCpu = server ? processCpuSeconds(server->ServerProcess()) - serverBefore : 0;
    std::printf("%d pages in %.1f s: CPU per page %.3f ms here + %.3f ms in the server = %.3f ms\n", pages, wall,
                1e3 * own / pages, 1e3 * serverCpu / pages, 1e3 * (own + serverCpu) / pages);
    if (!server)
        std::printf("%s: %.1f MB\n", db.c_str(), double(fs::file_size(db)) / 1e6);
    return 0;
}

int queries(const std::string &db, int runs, const std::vector<std::string> &given) {
    const std::vector<std::string> made = {"Rechnung", "mueller", "Grüsse", "rechnung", "kilowatt", "Heizoel",
                                            "\"freundlichen Grüßen\"", "\"Betrag bis zum\"", "Zähler*", "Kund*",
                                            "Stromrechnung Müller", "DE89 3704 0044 1234 0130 00", "steuer netto",
                                            "100123", "Abschl*"};
    const std::vector<std::string> &typed = given.empty() ? made : given;
    const std::unique_ptr<search::TSearchIndex> opened = openIndex(db, false);
    search::TSearchIndex &index = *opened;
    const auto *server = dynamic_cast<const search::TPgSearchIndex *>(opened.get());
    // CPU time of this process and the server's: on a loaded machine the wall times wait for the
    // cores, the CPU times much less so. The server's is read in clock ticks, so only as a mean
    // over the runs.
    const auto cpuSeconds = [&] { return ownCpuSeconds() + (server ? processCpuSeconds(server->ServerProcess()) : 0); };
    // One line per page as `orvik-search query` asks (20), and one per file as the search field
    // asks (50).
    const auto measure = [&](const std::string &t, std::vector<double> &all, auto &&ask) {
        std::vector<double> ms;
        std::size_t hits = 0;
        const double cpuBefore = cpuSeconds();
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            hits = ask(search::ParseQuery(t)).size();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        const double cpu = cpuSeconds() - cpuBefore;
        std::sort(ms.begin(), ms.end());
        std::printf("  %2zu hits  p50 %7.2f ms  p95 %7.2f ms  CPU %7.2f ms", hits, ms[ms.size() / 2],
                    ms[ms.size() * 95 / 100], 1e3 * cpu / runs);
        all.insert(all.end(), ms.begin(), ms.end());
        return cpu;
    };
    std::vector<double> pages, files;
    double pagesCpu = 0, filesCpu = 0;
    for (const std::string &t : typed) {
        std::printf("%-32s pages", t.c_str());
        pagesCpu += measure(t, pages, [&](const search::TSearchQuery &q) { return index.Search(q, 20); });
        std::printf("   files");
        filesCpu += measure(t, files, [&](const search::TSearchQuery &q) { return index.SearchFiles(q, 50); });
        std::printf("\n");
    }
    for (auto *all : {&pages, &files}) {
        std::sort(all->begin(), all->end());
        std::printf("all queries per %s: p50 %.2f ms, p95 %.2f ms, max %.2f ms; CPU %.2f ms a query (%s)\n",
                    all == &pages ? "page" : "file", (*all)[all->size() / 2], (*all)[all->size() * 95 / 100], all->back(),
                    1e3 * (all == &pages ? pagesCpu : filesCpu) / double(all->size()),
                    server ? "here and in the server" : "this process");
    }
    return 0;
}

}  // namespace

constexpr const char *kUsage =
    "usage: search_bench recall --db DB PDF... | corpus --db DB --pages N [--root NAME] | queries --db DB [--runs N] [QUERY...]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--db", true}, {"--pages", true}, {"--runs", true}, {"--root", true}});
    if (argc < 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string mode = argv[1];
    std::string db, root;
    int pages = 100000, runs = 20;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--db" && i + 1 < argc)
            db = argv[++i];
        else if (a == "--pages" && i + 1 < argc)
            pages = std::atoi(argv[++i]);
        else if (a == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            rest.push_back(a);
    }
    try {
        if (mode == "recall")
            return recall(db, rest);
        if (mode == "corpus")
            return corpus(db, pages, root);
        if (mode == "queries")
            return queries(db, std::max(1, runs), rest);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "search_bench: %s\n", e.what());
        return 1;
    }
    return 2;
}
