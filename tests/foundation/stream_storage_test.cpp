/*
 * Tests TStreamStorage, a set of named values saved as one flat byte sequence, together with the
 * UTF-16 conversion helpers. Values are written by kind (string, integer, boolean, date-time, byte
 * block) and read back by name. A read of the wrong kind or of an absent name gives an empty
 * value, while damaged input and duplicate names throw EStreamStorageError. The byte tests fix the
 * exact layout, and the load tests check that a failed load keeps the earlier contents.
 */
#include "foundation/stream_storage.h"
#include "foundation/utf16.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using foundation::EStreamStorageError;
using foundation::TStreamStorage;
using Bytes = std::vector<std::uint8_t>;

// Turns hex text into bytes two digits at a time and skips spaces between groups; the loop needs
// two characters left, so a lone final digit is ignored.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

TEST(StreamStorage, StartRequestHasItsExactWireBytes) {
    TStreamStorage s;
    s.WriteBoolean("StartRender", true);
    s.WriteString("PDFFileName", "C:\\a.pdf");
    s.WriteInteger("CurrentPage", 3);
    s.WriteString("FindText", "");  // empty strings write no entry
    s.WriteInteger("DPI", -2);
    // The spaces between groups are only for reading; the empty FindText leaves no bytes, so four
    // entries follow one another.
    const Bytes expected = hex(
        "16000000 53007400610072007400520065006E00640065007200 0100000000000000 01"
        "16000000 50004400460046006900 6C0065004E0061006D006500 1000000000000000"
        "   43003A005C0061002E00700064006600"
        "16000000 43007500720072006500 6E0074005000610067006500 0400000000000000 03000000"
        "06000000 440050004900 0400000000000000 FEFFFFFF");
    EXPECT_EQ(s.SaveToBytes(), expected);
    EXPECT_EQ(s.Count(), 4);
}

TEST(StreamStorage, DateTimeIsTheDoublesLittleEndianBytes) {
    TStreamStorage s;
    s.WriteDateTime("T", 1.5);  // 0x3FF8000000000000
    EXPECT_EQ(s.SaveToBytes(), hex("02000000 5400 0800000000000000 000000000000F83F"));
}

TEST(StreamStorage, EveryKindRoundTrips) {
    TStreamStorage s;
    s.WriteString("Name", "Grüße \xF0\x9F\x93\x84 /tmp/\xFF\xFE.pdf");  // non-BMP and stray bytes too
    s.WriteInteger("Min", std::numeric_limits<std::int32_t>::min());
    s.WriteInteger("Max", std::numeric_limits<std::int32_t>::max());
    s.WriteBoolean("No", false);
    s.WriteBoolean("Yes", true);
    s.WriteDateTime("When", 46000.25);
    const Bytes block{0, 1, 2, 255};
    s.WriteStream("Block", block);
    s.WriteString("Ünïcödé name", "x");

    TStreamStorage back;
    back.LoadFromBytes(s.SaveToBytes());
    // Comparing whole sets checks that loading reproduces every name and value, not only the ones
    // read below.
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.ReadString("Name"), "Grüße \xF0\x9F\x93\x84 /tmp/\xFF\xFE.pdf");
    EXPECT_EQ(back.ReadInteger("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(back.ReadInteger("Max"), std::numeric_limits<std::int32_t>::max());
    // A false boolean is still stored, unlike an empty string.
    EXPECT_TRUE(back.Exists("No"));
    EXPECT_FALSE(back.ReadBoolean("No"));
    EXPECT_TRUE(back.ReadBoolean("Yes"));
    EXPECT_EQ(back.ReadDateTime("When"), 46000.25);
    EXPECT_EQ(back.ReadStream("Block"), block);
    EXPECT_EQ(back.ReadString("Ünïcödé name"), "x");
}

TEST(StreamStorage, AbsentNamesAndMismatchedLengthsReadAsEmpty) {
    TStreamStorage s;
    s.WriteString("S", "abc");  // 6 bytes: no integer, boolean or date-time
    s.WriteBoolean("B", true);  // 1 byte: no integer or string... of even length
    EXPECT_EQ(s.ReadString("missing"), "");
    EXPECT_EQ(s.ReadInteger("missing"), 0);
    EXPECT_FALSE(s.ReadBoolean("missing"));
    EXPECT_EQ(s.ReadDateTime("missing"), 0);
    EXPECT_TRUE(s.ReadStream("missing").empty());
    // A read of the wrong kind gives the empty value instead of reinterpreting the stored bytes.
    EXPECT_EQ(s.ReadInteger("S"), 0);
    EXPECT_FALSE(s.ReadBoolean("S"));
    EXPECT_EQ(s.ReadDateTime("S"), 0);
    EXPECT_EQ(s.ReadString("B"), "");
    EXPECT_EQ(s.ReadInteger("B"), 0);
    // Names are compared exactly.
    EXPECT_FALSE(s.Exists("s"));
}

TEST(StreamStorage, EmptyNamesAndValuesAreNotStoredAndDuplicatesAreRefused) {
    TStreamStorage s;
    s.WriteString("", "value");
    s.WriteInteger("", 5);
    s.WriteString("Empty", "");
    s.WriteStream("NoBytes", {});
    // None of the four writes stored anything, because empty names and empty values are skipped.
    EXPECT_EQ(s.Count(), 0);
    s.WriteInteger("DPI", 72);
    try {
        s.WriteString("DPI", "150");
        FAIL() << "a second value under one name must be refused";
    } catch (const EStreamStorageError &e) {
        EXPECT_STREQ(e.what(), "Value with name \"DPI\" already exists");
    }
    // The refused write leaves the first value in place.
    EXPECT_EQ(s.ReadInteger("DPI"), 72);
}

TEST(StreamStorage, DamagedInputIsRefusedAndLeavesTheSetAlone) {
    TStreamStorage good;
    good.WriteString("Name", "value");
    // Size of the bytes for the first entry alone; cutting the full bytes at this point gives a
    // valid one-entry set, so that cut is left out of the cases.
    const std::size_t firstEntry = good.SaveToBytes().size();
    good.WriteInteger("N", 1);
    const Bytes valid = good.SaveToBytes();

    // Every shorter prefix of the valid bytes, apart from the one-entry prefix, must be refused.
    std::vector<Bytes> cases;
    for (std::size_t cut = 1; cut < valid.size(); ++cut)
        if (cut != firstEntry)  // the first entry alone is a valid set
            cases.emplace_back(valid.begin(), valid.begin() + cut);
    cases.push_back(hex("03000000 410042 0000000000000000"));                  // odd name length
    cases.push_back(hex("00000000 0000000000000000"));                         // empty name
    cases.push_back(hex("FFFFFFFF 4100"));                                     // name past the end
    cases.push_back(hex("02000000 4100 FFFFFFFFFFFFFFFF 00"));                 // huge value length
    cases.push_back(hex("02000000 4100 0900000000000000 0000000000000000"));   // value past the end
    cases.push_back(hex("02000000 4100 0100000000000000 01 02000000 4100 0100000000000000 00"));  // twice

    // Each case starts with one stored value, to prove that a failed load leaves the set unchanged
    // rather than emptied or half loaded.
    for (const Bytes &bytes : cases) {
        TStreamStorage s;
        s.WriteInteger("Kept", 9);
        EXPECT_THROW(s.LoadFromBytes(bytes), EStreamStorageError) << testing::PrintToString(bytes);
        EXPECT_EQ(s.ReadInteger("Kept"), 9);
        EXPECT_EQ(s.Count(), 1);
    }
}

TEST(StreamStorage, StreamsCarryTheSameBytesFromTheirPosition) {
    TStreamStorage s;
    s.WriteString("TempFileName", "/tmp/p.jpg");
    platform::TMemoryStream stream;
    // A leading 'head' moves the storage to offset 4, so saving must write from the stream's
    // current position and loading must start from the position that is set.
    stream.WriteString("head");
    s.SaveToStream(stream);
    const Bytes bytes = s.SaveToBytes();
    EXPECT_EQ(stream.Bytes().substr(4), std::string(bytes.begin(), bytes.end()));
    stream.SetPosition(4);
    TStreamStorage back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back, s);
}

TEST(StreamStorage, EmptyBytesAreAnEmptySet) {
    TStreamStorage s;
    s.WriteInteger("Old", 1);
    // Unlike damaged bytes, empty input loads without error and replaces the old contents with
    // nothing.
    s.LoadFromBytes({});
    EXPECT_EQ(s.Count(), 0);
}

TEST(Utf16, StrayBytesAndSurrogatesSurvive) {
    using namespace foundation::utf16;
    // Every case, valid UTF-8 or not, must come back byte for byte after a trip through UTF-16.
    const std::string cases[] = {"", "plain", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\x80", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "a\xFF" "b"};
    for (const std::string &text : cases)
        EXPECT_EQ(ToUtf8(FromUtf8(text)), text) << testing::PrintToString(text);
    EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), u"\U0001F600");
    EXPECT_EQ(ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // an unpaired high surrogate
}

}  // namespace
