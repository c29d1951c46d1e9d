/*
 * Checks saving and loading a TVirtualDataSet through TBinaryStreamFormat. It covers exact bytes
 * for small datasets, a round trip of every field type, the rules applied while loading, and the
 * behaviour on broken or cut input. saved() and load() wrap SaveToStream and LoadFromStream over a
 * memory stream, and load() returns the number of records read. After any failure the dataset must
 * be back in browse state with its controls enabled.
 */
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "foundation/dataset/filer.h"
#include "foundation/dataset/record_stream_format.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

using namespace foundation;
using namespace datasettest;

namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

// Writes the whole dataset through a fresh format object and returns the bytes.
std::string saved(TVirtualDataSet &ds) {
    platform::TMemoryStream stream;
    TBinaryStreamFormat format;
    ds.SaveToStream(stream, format);
    return stream.Bytes();
}

// The fields of the clipboard block.
void defineClipboard(TVirtualDataSet &ds) {
    ds.FieldDefs().Add("ID", ftInteger);
    ds.FieldDefs().Add("RecNo", ftInteger);
    ds.FieldDefs().Add("DataObject", ftMemo);
    ds.FieldDefs().Add("FileName", ftString, 100);
    ds.FieldDefs().Add("AnyInfos", ftString, 100);
    ds.Open();
}

int load(TVirtualDataSet &ds, const std::string &data) {
    platform::TMemoryStream stream(data);
    TBinaryStreamFormat format;
    return ds.LoadFromStream(stream, format);
}

}  // namespace

TEST(RecordStream, GoldenBytes) {
    TVirtualDataSet empty;
    defineClipboard(empty);
    // These bytes pin the format exactly, so any change to the header or the value codes fails
    // here first.
    EXPECT_EQ(saved(empty), bytes({'T', 'P', 'F', '0', 1, 0}));

    TVirtualDataSet ds;
    ds.FieldDefs().Add("N", ftInteger);
    ds.FieldDefs().Add("S", ftString, 10);
    ds.Open();
    ds.Append();
    ds.FieldByName("N").SetAsInteger(5);
    ds.Post();
    EXPECT_EQ(saved(ds), bytes({'T', 'P', 'F', '0', 1, 1, 2, 0, 8, 2, 5, 9, 0, 0}));
}

TEST(RecordStream, EveryTypeRoundTrips) {
    TVirtualDataSet ds;
    const std::pair<const char *, TFieldType> types[] = {
        {"SI", ftSmallint}, {"I", ftInteger},  {"W", ftWord},     {"AI", ftAutoInc}, {"B", ftBoolean},
        {"F", ftFloat},     {"LI", ftLargeint}, {"C", ftCurrency}, {"BCD", ftBCD},   {"D", ftDate},
        {"T", ftTime},      {"DT", ftDateTime}, {"S", ftString},  {"FC", ftFixedChar}, {"WS", ftWideString},
        {"M", ftMemo},      {"BL", ftBlob},    {"BY", ftBytes},   {"VB", ftVarBytes},
    };
    // Every definition gets size 20, which bounds the string and byte fields.
    for (auto [name, type] : types)
        ds.FieldDefs().Add(name, type, 20);
    ds.Open();
    ds.Append();
    ds.FieldByName("SI").SetAsInteger(-300);
    ds.FieldByName("I").SetAsInteger(70000);
    ds.FieldByName("W").SetAsInteger(65535);
    ds.FieldByName("AI").SetAsInteger(12);
    ds.FieldByName("B").SetAsBoolean(true);
    ds.FieldByName("F").SetAsFloat(0.1);
    ds.FieldByName("LI").SetAsLargeInt(1LL << 50);
    ds.FieldByName("C").SetAsCurrency(12.34);
    ds.FieldByName("BCD").SetAsCurrency(-0.5);
    // Dates are written as day.month.year text.
    ds.FieldByName("D").SetAsString("29.02.2024");
    ds.FieldByName("T").SetAsString("13:14:15");
    ds.FieldByName("DT").SetAsString("01.01.2000 00:00:01");
    ds.FieldByName("S").SetAsString("Größe.pdf");
    ds.FieldByName("FC").SetAsString("fixed");
    ds.FieldByName("WS").SetAsString("wide \xF0\x9F\x93\x84");
    ds.FieldByName("M").SetAsString("memo, with comma");
    ds.FieldByName("BL").SetAsString("blob");
    ds.FieldByName("BY").SetAsString("bytes");
    ds.FieldByName("VB").SetAsString("var");
    ds.Post();
    ds.Append();  // a second record, all null
    ds.Post();
    const std::string first = saved(ds);

    TVirtualDataSet copy;
    copy.CopyStructure(&ds);
    copy.Open();
    EXPECT_EQ(load(copy, first), 2);
    // Saving the loaded copy must reproduce the same bytes, including the all-null second record.
    EXPECT_EQ(saved(copy), first);
    copy.First();
    // Only the first records are compared, field by field through AsString.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        ds.First();
        EXPECT_EQ(copy.Fields(i).AsString(), ds.Fields(i).AsString()) << ds.Fields(i).FieldName();
    }
}

TEST(RecordStream, LoadRules) {
    TVirtualDataSet ds;
    ds.FieldDefs().Add("C", ftCurrency);
    ds.FieldDefs().Add("D", ftDateTime);
    ds.Open();
    ds.Append();
    ds.FieldByName("C").SetAsFloat(1.0);
    ds.FieldByName("D").SetAsFloat(0.0);  // the zero date-time
    ds.Post();
    // The saved bytes are patched so that the stream carries a currency with more decimals than
    // the field keeps.
    std::string data = saved(ds);
    // The currency travels as 1.23456: it loads rounded to four decimals.
    platform::TMemoryStream patch;
    {
        TXWriter writer(patch, 64);
        writer.WriteFloat(1.23456);
    }
    // The encoded 1.0 is built the same way so it can be found in the saved stream and replaced.
    // find takes the first match, which here is the value of C, the first field.
    const std::string one = [] {
        platform::TMemoryStream s;
        {
            TXWriter w(s, 64);
            w.WriteFloat(1.0);
        }
        return s.Bytes();
    }();
    data.replace(data.find(one), one.size(), patch.Bytes());
    TVirtualDataSet target;
    target.CopyStructure(&ds);
    target.Open();
    EXPECT_EQ(load(target, data), 1);
    // Currency keeps four decimals: 1.23456 times 10000 is 12345.6, which rounds to 12346.
    EXPECT_EQ(target.FieldByName("C").AsCurrencyScaled(), 12346);
    // The zero date-time loads as null.
    EXPECT_TRUE(target.FieldByName("D").IsNull());
}

TEST(RecordStream, LoadAppendsAndEndsOnTheFirstRecord) {
    TVirtualDataSet source;
    openWith(source, {"x.pdf", "y.pdf"});
    const std::string data = saved(source);
    TVirtualDataSet ds;
    openWith(ds, {"a.pdf", "b.pdf"});
    ds.Last();
    // Loading appends after the existing records and returns 2, the number read. Afterwards the
    // dataset stands on record 1, not on the last loaded record or on where it stood before.
    EXPECT_EQ(load(ds, data), 2);
    EXPECT_EQ(names(ds), (std::vector<std::string>{"a.pdf", "b.pdf", "x.pdf", "y.pdf"}));
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Last();
    // An empty stream loads nothing and raises no error, yet the dataset still ends on record 1.
    EXPECT_EQ(load(ds, ""), 0);
    EXPECT_EQ(ds.RecNo(), 1);
    // The controls are enabled again after loading.
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST(RecordStream, MalformedStreamsFailCleanly) {
    TVirtualDataSet source;
    defineClipboard(source);
    for (int i = 1; i <= 3; ++i) {
        source.Append();
        source.FieldByName("ID").SetAsInteger(i);
        source.FieldByName("RecNo").SetAsInteger(i);
        source.FieldByName("DataObject").SetAsString("object " + std::to_string(i));
        source.FieldByName("FileName").SetAsString("/docs/file " + std::to_string(i) + ".pdf");
        source.Post();
    }
    // Three full records give the good stream that every case below starts from or cuts.
    const std::string good = saved(source);
    struct Case {
        const char *name;
        std::string data;
        std::string message;
        int kept;
    };
    // Each case keeps the signature and replaces everything after it with a short byte run. kept
    // is the record count expected afterwards, and -1 marks the cut cases, which only need some
    // error and at most three records.
    std::vector<Case> cases = {
        {"wrong signature", "TPF1" + good.substr(4), "TXReader.EReadError: SInvalidImage At 4", 0},
        {"huge length", good.substr(0, 4) + bytes({1, 1, 2, 0, 8, 2, 1, 8, 2, 1, 8, 12, 0xFF, 0xFF, 0xFF, 0x7F}),
         "SReadError", 0},
        {"unknown code", good.substr(0, 4) + bytes({1, 1, 2, 0, 8, 77}),
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadInteger ReadValue invalid Stream.Size=10 At 10", 0},
        {"string where a boolean belongs", good.substr(0, 4) + bytes({1, 1, 2, 0, 6, 1, 'a'}),
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadBoolean Stream.Size=11 At 9", 0},
    };
    // Every cut of a good stream: the records before the cut stay, the cut one is dropped.
    for (std::size_t cut = 4; cut < good.size(); ++cut)
        cases.push_back({"truncated", good.substr(0, cut), "", -1});
    for (const Case &c : cases) {
        TVirtualDataSet ds;
        defineClipboard(ds);
        std::string message = "no error";
        try {
            // The dataset's structure matches the source, so only the bytes can make the load
            // fail.
            load(ds, c.data);
        } catch (const platform::EReadError &e) {
            message = e.Message();
        }
        if (c.kept >= 0) {
            EXPECT_EQ(message, c.message) << c.name;
            EXPECT_EQ(ds.RecordCount(), c.kept) << c.name;
        } else {
            EXPECT_NE(message, "no error") << c.data.size();
            EXPECT_LE(ds.RecordCount(), 3);
        }
        // Whatever failed, the dataset must be back in browse state with its controls enabled.
        EXPECT_EQ(ds.State(), dsBrowse) << c.name;
        EXPECT_FALSE(ds.ControlsDisabled()) << c.name;
    }
}

TEST(RecordStream, BufferSizeHasAFloor) {
    TBinaryStreamFormat format;
    // The default is 16384, and a request below it leaves 16384, while larger sizes are kept.
    EXPECT_EQ(format.BufferSize(), 16384);
    format.SetBufferSize(100);
    EXPECT_EQ(format.BufferSize(), 16384);
    format.SetBufferSize(65536);
    EXPECT_EQ(format.BufferSize(), 65536);
}

TEST(RecordStream, SaveThroughTheDatasetsOwnFormat) {
    TVirtualDataSet ds;
    defineClipboard(ds);
    // The dataset owns this format, so SaveToStream without a format argument uses it.
    ds.SetOwnedStreamFormat(std::make_unique<TBinaryStreamFormat>());
    platform::TMemoryStream stream;
    stream.WriteString("old content that is replaced");
    // The stream held a longer text before. The result is exactly the fresh output, so saving
    // replaces the old bytes rather than overwriting only their start.
    ds.SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), bytes({'T', 'P', 'F', '0', 1, 0}));
}
