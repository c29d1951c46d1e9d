// Flate decode throughput of FlateDecode beside zlib's own one-call inflate (uncompress into a
// buffer of the known size) on the same data, and parse throughput of a large set of objects.
// Prints MB/s and the ratio; the aim for FlateDecode is at least 0.95 of zlib.
#include "command_line.h"
#include "pdf/filters/flate.h"
#include "pdf/objects/structure.h"

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double SecondsPerRun(const std::function<void()> &run) {
    using Clock = std::chrono::steady_clock;
    run();  // warm up caches and the allocator
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 1.0);
    return elapsed / runs;
}

std::string ContentStream(std::size_t size) {
    std::string s;
    std::mt19937 rng(7);
    char line[160];
    while (s.size() < size) {
        const int n = std::snprintf(line, sizeof line,
                                    "BT /F1 %lu Tf %lu %lu Td (Some words of the page number %lu) Tj ET\n%lu.25 0 m 100 200 l S\n",
                                    rng() % 20 + 6, rng() % 600, rng() % 800, rng() % 999, rng() % 500);
        s.append(line, static_cast<std::size_t>(n));
    }
    return s;
}

std::string ImageSamples(std::size_t size) {
    std::string s(size, '\0');
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i % 1024) / 4 + (rng() % 8));
    return s;
}

std::string Compress(const std::string &data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

void BenchFlate(const char *name, const std::string &data) {
    const std::string z = Compress(data);
    std::string zlibOut(data.size(), '\0');
    const double zlibSeconds = SecondsPerRun([&] {
        uLongf size = static_cast<uLongf>(zlibOut.size());
        uncompress(reinterpret_cast<Bytef *>(zlibOut.data()), &size, reinterpret_cast<const Bytef *>(z.data()),
                   static_cast<uLong>(z.size()));
    });
    // zlib again, but into fresh memory each time, as any decoder that hands back new bytes must;
    // it is also told the size in advance, which FlateDecode is not.
    const double freshSeconds = SecondsPerRun([&] {
        const auto fresh = std::make_unique_for_overwrite<Bytef[]>(data.size());
        uLongf size = static_cast<uLongf>(data.size());
        uncompress(fresh.get(), &size, reinterpret_cast<const Bytef *>(z.data()), static_cast<uLong>(z.size()));
    });
    std::size_t check = 0;
    // Told the size, as the image decoder (width x height x components) and /DL tell it.
    const double knownSeconds = SecondsPerRun([&] { check = pdf::FlateDecode(z, pdf::kMaxDecodedSize, data.size()).size(); });
    const bool knownOk = check == data.size();
    const double oursSeconds = SecondsPerRun([&] { check = pdf::FlateDecode(z).size(); });
    const double mb = static_cast<double>(data.size()) / 1e6;
    std::printf("%-14s %6.1f MB <- %5.1f MB  zlib %7.1f MB/s  zlib fresh %7.1f MB/s  FlateDecode size known %7.1f MB/s "
                "ratio %.3f (fresh %.3f)  size unknown %7.1f MB/s ratio %.3f (fresh %.3f)%s\n",
                name, mb, static_cast<double>(z.size()) / 1e6, mb / zlibSeconds, mb / freshSeconds, mb / knownSeconds,
                zlibSeconds / knownSeconds, freshSeconds / knownSeconds, mb / oursSeconds, zlibSeconds / oursSeconds,
                freshSeconds / oursSeconds, check == data.size() && knownOk ? "" : "  (WRONG SIZE)");
}

// Typical objects of a document: a page, a font, an outline item, a stream dictionary.
constexpr const char *kObjectTemplates[] = {
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /Font << /F1 5 0 R "
    "/F2 6 0 R >> /ProcSet [/PDF /Text /ImageC] >> /Annots [%d 0 R %d 1 R] /Rotate 0 >>",
    "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial#20Bold /FirstChar 32 /LastChar 126 /Widths [278 "
    "278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 556 556 556 556 556 556 556] "
    "/FontDescriptor %d 0 R /X%d 1 /Y%d 2 >>",
    "<< /Title (Chapter \\(%d\\) \\344ber) /Dest [%d 0 R /XYZ 72 720.5 null] /Next %d 0 R /Count -3 /C [0.25 0.5 1] >>",
    "<< /Length %d /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> /ID [<0123456789ABCDEF0123456789"
    "ABCDEF> <FEDCBA9876543210FEDCBA9876543210>] /N%d 1 /M%d 2 >>"};

std::vector<std::string> ObjectTexts(int count) {
    std::vector<std::string> texts;
    char text[512];
    for (int i = 0; i < count; ++i) {
        const int n = std::snprintf(text, sizeof text, kObjectTemplates[i % 4], i, i, i);
        texts.emplace_back(text, static_cast<std::size_t>(n));
    }
    return texts;
}

void BenchParse() {
    const std::vector<std::string> texts = ObjectTexts(200000);
    std::size_t bytes = 0;
    for (const auto &t : texts)
        bytes += t.size();
    std::size_t made = 0;
    const double seconds = SecondsPerRun([&] {
        pdf::TPDFStructure s;
        for (const auto &t : texts)
            s.ParseObject(t);
        made = s.ObjectCount();
    });
    std::printf("parse            %zu objects, %.1f MB: %.1f MB/s, %.2f M top-level objects/s (%zu objects made)\n",
                texts.size(), static_cast<double>(bytes) / 1e6, static_cast<double>(bytes) / 1e6 / seconds,
                static_cast<double>(texts.size()) / 1e6 / seconds, made);
}

}  // namespace

constexpr const char *kUsage =
    "usage: flate_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    BenchFlate("content 8 MB", ContentStream(8 << 20));
    BenchFlate("content 64 KB", ContentStream(64 << 10));
    BenchFlate("image 16 MB", ImageSamples(16 << 20));
    BenchFlate("zeros 32 MB", std::string(32 << 20, '\0'));
    BenchParse();
    return 0;
}
