// bench/hostile_files_bench make FOLDER      writes the hostile fixtures into FOLDER
// bench/hostile_files_bench orders|text|rtf FILE
// Small files built to cost much: an order list of empty lines packed with zlib, a plain order list
// of 100 MB, a text of one 1 MB line, an RTF of 240 KB of one-letter runs in alternating formats.
// Each run loads one file the way the explorer does (the orders view's rows for two IDs; the text
// preview into a shown viewer, laid out to its end) and prints the time and the peak memory.

#include "command_line.h"
#include "explorer/all_documents/view_orders.h"
#include "explorer/preview/preview_files.h"

#include <QApplication>
#include <QTextBrowser>
#include <QTextDocument>

#include <sys/resource.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void writeFile(const std::string &name, const std::string &bytes)
{
    std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string zlibOf(const std::string &text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.data()),
              static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

void makeFixtures(const std::string &folder)
{
    writeFile(folder + "/orders-empty-lines.zlib", zlibOf(std::string(std::size_t(16) << 20, '\n')));
    std::string plain;
    for (int id = 1; plain.size() < (std::size_t(100) << 20); ++id)
        plain += std::to_string(id) + "=/archive/orders/" + std::to_string(id) + ".pdf\n";
    writeFile(folder + "/orders-100mb.txt", plain);
    std::string line;
    while (line.size() < (std::size_t(1) << 20)) line += "word ";
    writeFile(folder + "/text-one-line.txt", line);
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 240000) rtf += "{\\b a}{\\i b}";
    writeFile(folder + "/rtf-runs.rtf", rtf + "}");
}

}  // namespace

constexpr const char *kUsage =
    "usage: hostile_files_bench make FOLDER | orders|text|rtf FILE\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {}, 2);
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string kind = argv[1], file = argv[2];
    if (kind == "make") {
        makeFixtures(file);
        return 0;
    }
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    std::size_t result = 0;
    if (kind == "orders") {
        result = explorer::OrderRows({QStringLiteral("1"), QStringLiteral("2")}, QString::fromStdString(file)).size();
    } else {
        QTextBrowser viewer;
        viewer.resize(600, 800);
        viewer.show();
        explorer::LoadTextPreview(*viewer.document(), file);
        result = static_cast<std::size_t>(viewer.document()->size().height());  // laid out to its end
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %s: %.2f s, peak %.0f MB (result %zu)\n", kind.c_str(), file.c_str(), seconds,
                static_cast<double>(usage.ru_maxrss) / 1024.0, result);
    return 0;
}
