// Loads 100 000 file rows into a dataset, sorts them by name, locates 1 000 names, and saves and
// reads back the record stream; prints the time of each step.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/dataset/record_stream_format.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/stream.h"

using namespace foundation;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void defineFileList(TVirtualDataSet &ds) {
    ds.FieldDefs().Add("ID", ftAutoInc);
    ds.FieldDefs().Add("FILENAME", ftString, 255);
    ds.FieldDefs().Add("CurrentDir", ftString, 200);
    ds.FieldDefs().Add("Location", ftString, 200);
    ds.FieldDefs().Add("DATE", ftDateTime);
}

}  // namespace

int main() {
    constexpr int kRecords = 100000;
    constexpr int kLookups = 1000;
    std::mt19937 random(42);
    std::vector<std::string> names;
    names.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i)
        names.push_back("Dokument " + std::to_string(random() % 1000000) + "-" + std::to_string(i) + ".pdf");

    TVirtualDataSet ds;
    defineFileList(ds);
    ds.Open();
    TField &id = ds.FieldByName("ID");
    TField &fileName = ds.FieldByName("FILENAME");
    TField &dir = ds.FieldByName("CurrentDir");
    TField &date = ds.FieldByName("DATE");

    auto start = Clock::now();
    ds.DisableControls();
    for (int i = 0; i < kRecords; ++i) {
        ds.Append();
        id.SetAsInteger(i + 1);
        fileName.SetAsString(names[static_cast<std::size_t>(i)]);
        dir.SetAsString("/home/user/Dokumente/Larkspan/");
        date.SetAsFloat(46000.0 + i / 1440.0);
        ds.Post();
    }
    ds.EnableControls();
    const double loadMs = msSince(start);

    start = Clock::now();
    ds.SortRecords([&](TVirtualDataSet &d, const TRecordData &a, const TRecordData &b) {
        return d.CompareRecordField(fileName, a, b);
    });
    const double sortMs = msSince(start);

    std::vector<std::string> wanted;
    for (int i = 0; i < kLookups; ++i)
        wanted.push_back(names[random() % kRecords]);
    start = Clock::now();
    int found = 0;
    for (const std::string &name : wanted)
        found += ds.Locate("FILENAME", name, 0) ? 1 : 0;
    const double locateMs = msSince(start);

    platform::TMemoryStream stream;
    TBinaryStreamFormat format;
    start = Clock::now();
    ds.SaveToStream(stream, format);
    const double saveMs = msSince(start);

    TVirtualDataSet copy;
    copy.CopyStructure(&ds);
    copy.Open();
    start = Clock::now();
    const int read = copy.LoadFromStream(stream, format);
    const double readMs = msSince(start);

    std::printf("dataset_bench: %d records\n", kRecords);
    std::printf("  append and post      %9.1f ms  (%.2f us per record)\n", loadMs, 1000.0 * loadMs / kRecords);
    std::printf("  sort by FILENAME     %9.1f ms\n", sortMs);
    std::printf("  locate %d names    %9.1f ms  (%.3f ms per locate, %d found)\n", kLookups, locateMs,
                locateMs / kLookups, found);
    std::printf("  save record stream   %9.1f ms  (%lld bytes)\n", saveMs, static_cast<long long>(stream.Size()));
    std::printf("  load record stream   %9.1f ms  (%d records)\n", readMs, read);
    return found == kLookups && read == kRecords ? 0 : 1;
}
