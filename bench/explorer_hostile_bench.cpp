// Orvik's readers of what a document brings along, on hostile shapes: the e-invoice reader on
// deeply nested XML and on many elements below long-named ones, and the attachment name cleaner
// on a very long name. Time should grow with the input's size and no faster: compare the 240 KB
// and the 730 KB rows. Run: explorer_hostile_bench [--benchmark_filter=...]
#include "command_line.h"
#include "einvoice/xml_document.h"
#include "explorer/files/attachment_files.h"
#include "explorer/invoice/invoice_reading.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

namespace {

const QByteArray kRoot = "<rsm:CrossIndustryInvoice xmlns:rsm=\"urn:un:unece:uncefact:data:standard:"
                         "CrossIndustryInvoice:100\" xmlns:ram=\"urn:x\">";

QByteArray repeatedTo(QByteArray xml, const QByteArray &piece, qsizetype bytes) {
    xml.reserve(bytes + piece.size());
    while (xml.size() < bytes)
        xml += piece;
    return xml;
}

// Elements opened in one another, never closed: the shape that once took minutes.
QByteArray nested(qsizetype bytes) { return repeatedTo(kRoot, "<ram:X>", bytes); }

// As deep as allowed, each level's name 1 KB long, then empty elements side by side until the size:
// a reader that joined the path of every element would copy 62 KB for each of them.
QByteArray wideBelowDeep(qsizetype bytes) {
    QByteArray xml = kRoot;
    QByteArray close;
    for (int level = 2; level < einvoice::kMaxXmlDepth; ++level) {
        const QByteArray name = "ram:" + QByteArray(1024, 'N') + QByteArray::number(level);
        xml += "<" + name + ">";
        close.prepend("</" + name + ">");
    }
    return repeatedTo(xml, "<a/>", bytes - close.size() - 30) + close + "</rsm:CrossIndustryInvoice>";
}

template <QByteArray (*Make)(qsizetype)> void ReadInvoice(benchmark::State &state) {
    const QByteArray xml = Make(state.range(0) * 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(explorer::ReadInvoiceXml(xml.toStdString(), nullptr));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * xml.size());
}
BENCHMARK(ReadInvoice<nested>)->Arg(24)->Arg(73)->Arg(240)->Arg(730)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadInvoice<wideBelowDeep>)->Arg(24)->Arg(73)->Arg(240)->Arg(730)->Unit(benchmark::kMillisecond);

// 60 000 characters that the cleaner once removed one at a time: leading dots, then a long base.
void CleanAttachmentName(benchmark::State &state) {
    const qsizetype half = state.range(0) / 2;
    const QString name = QString(half, u'.') + QString(half, u'ä') + QStringLiteral(".pdf");
    for (auto _ : state)
        benchmark::DoNotOptimize(explorer::AttachmentSaveName(name));
}
BENCHMARK(CleanAttachmentName)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace

constexpr const char *kUsage =
    "usage: explorer_hostile_bench [--benchmark_...]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--benchmark_", false, true}}, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
