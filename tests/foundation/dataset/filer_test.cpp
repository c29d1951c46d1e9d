/*
 * Checks the binary value format that TXWriter writes and TXReader reads, where each value is a
 * one-byte code followed by its payload. The tests pin exact bytes, read every form back, and
 * compare the error texts raised on bad input. The helpers build byte strings and run a writer or
 * reader over a TMemoryStream with a 16-byte buffer, so longer values span several buffer refills.
 * The 80-bit float conversions DoubleToExtended and ExtendedToDouble are checked against fixed
 * bytes and, where long double is the x87 format, against the hardware's own conversion.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <random>
#include <string>

#include "foundation/dataset/extended_float.h"
#include "foundation/dataset/filer.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

using namespace foundation;

namespace {

// Runs the given writes into a fresh memory stream and returns its bytes. The inner scope destroys
// the writer before Bytes() is read, so everything still held in its 16-byte buffer has reached
// the stream.
std::string written(const std::function<void(TXWriter &)> &write) {
    platform::TMemoryStream stream;
    {
        TXWriter writer(stream, 16);
        write(writer);
    }
    return stream.Bytes();
}

// Builds a byte string from small integers, with each value cut to a char, so values above 127 end
// up as the same byte pattern.
std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list)
        out += static_cast<char>(b);
    return out;
}

// Bytes written as hex digits, two per byte.
std::string fromHex(std::string_view hex) {
    std::string out;
    // The loop takes two hex digits per step and runs only while a full pair remains, so a
    // trailing odd digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// Returns the message of the first EReadError the read raises, or "no error" when the read
// finishes. Any other exception type passes through to the test.
std::string readError(const std::string &data, const std::function<void(TXReader &)> &read) {
    platform::TMemoryStream stream(data);
    TXReader reader(stream, 16);
    try {
        read(reader);
    } catch (const platform::EReadError &e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST(Filer, IntegersTakeTheSmallestForm) {
    struct Case {
        std::int32_t value;
        int code;
        std::size_t size;
    };
    // Each case gives a value, its expected type code and its payload size. Values in -128..127
    // take one byte, -32768..32767 two, and all others four, so 128 and -129 are the first values
    // to need two bytes and 32768 and -32769 the first to need four.
    const Case cases[] = {{0, 2, 1},       {127, 2, 1},     {-128, 2, 1},          {128, 3, 2},
                          {-129, 3, 2},    {32767, 3, 2},   {-32768, 3, 2},        {32768, 4, 4},
                          {40000, 4, 4},   {-32769, 4, 4},  {INT32_MIN, 4, 4},     {INT32_MAX, 4, 4}};
    for (const Case &c : cases) {
        const std::string out = written([&](TXWriter &w) { w.WriteInteger(c.value); });
        // The written size is the payload plus the one code byte.
        ASSERT_EQ(out.size(), c.size + 1) << c.value;
        EXPECT_EQ(out[0], c.code) << c.value;
        platform::TMemoryStream stream(out);
        TXReader reader(stream, 16);
        // A fresh reader reads the value back, so negative values in the short forms, such as -128
        // and -32768, must come back with their sign.
        EXPECT_EQ(reader.ReadInteger(), c.value);
    }
}

TEST(Filer, StringFormsAreByteExact) {
    // A short string is a code byte, a one-byte length and the bytes. The empty string still
    // writes its zero length.
    EXPECT_EQ(written([](TXWriter &w) { w.WriteString("abc"); }), bytes({6, 3, 'a', 'b', 'c'}));
    EXPECT_EQ(written([](TXWriter &w) { w.WriteString(""); }), bytes({6, 0}));
    const std::string long300(300, 'x');
    // 300 bytes do not fit a one-byte length, so the long form uses a four-byte length, low byte
    // first: 300 is 0x012C, written 0x2C, 0x01, 0, 0.
    EXPECT_EQ(written([&](TXWriter &w) { w.WriteString(long300); }), bytes({12, 0x2C, 1, 0, 0}) + long300);
    // Here text with non-ASCII characters gets a form whose four-byte length counts UTF-8 bytes,
    // not characters. Größe has five characters but seven bytes, because ö and ß take two bytes
    // each.
    EXPECT_EQ(written([](TXWriter &w) { w.WriteString("Größe"); }),
              bytes({20, 7, 0, 0, 0}) + "Gr\xC3\xB6\xC3\x9F" "e");
    // Characters beyond the 16-bit range travel as standard 4-byte UTF-8.
    EXPECT_EQ(written([](TXWriter &w) { w.WriteString("\xF0\x9F\x93\x84.pdf"); }),
              bytes({20, 8, 0, 0, 0}) + "\xF0\x9F\x93\x84.pdf");
}

TEST(Filer, StringsReadBack) {
    // The texts cover the empty string, the short form, the long form past 255 bytes and both
    // UTF-8 cases, so each form the writer produced above is read back once.
    const std::string texts[] = {"", "abc", std::string(300, 'y'), "Größe", "\xF0\x9F\x93\x84 a,b.pdf"};
    for (const std::string &text : texts) {
        platform::TMemoryStream stream(written([&](TXWriter &w) { w.WriteString(text); }));
        TXReader reader(stream, 16);
        EXPECT_EQ(reader.ReadString(), text);
    }
}

TEST(Filer, ForeignStringFormsAreRead) {
    struct Case {
        std::string data;
        std::string text;
    };
    // Each case gives raw bytes and the UTF-8 text that ReadString must turn them into, so the
    // reader converts each of these string forms to UTF-8.
    const Case cases[] = {
        // A surrogate pair written half by half (3 bytes each) reads as the one character.
        {bytes({20, 6, 0, 0, 0, 0xED, 0xA0, 0xBD, 0xED, 0xB3, 0x84}), "\xF0\x9F\x93\x84"},
        // A malformed UTF-8 value reads as empty text.
        {bytes({20, 2, 0, 0, 0, 0xC3, 0x41}), ""},
        // UTF-16 units.
        {bytes({18, 2, 0, 0, 0, 'O', 0, 0xE4, 0}), "O\xC3\xA4"},
        // A short string of Windows-1252 bytes.
        {bytes({6, 3, 0xC4, ' ', 0x80}), "\xC3\x84 \xE2\x82\xAC"},
        // 8-bit strings give their bytes: a leading EF BB BF is content, not a file's mark.
        {bytes({6, 4, 0xEF, 0xBB, 0xBF, 'A'}), "\xEF\xBB\xBF" "A"},
        {bytes({12, 3, 0, 0, 0, 0xEF, 0xBB, 0xBF}), "\xEF\xBB\xBF"},
    };
    for (const Case &c : cases) {
        platform::TMemoryStream stream(c.data);
        TXReader reader(stream, 16);
        EXPECT_EQ(reader.ReadString(), c.text);
    }
}

TEST(Filer, ExtendedFloatGoldenBytes) {
    struct Case {
        double value;
        std::string ext;
    };
    // The ten bytes follow the x87 layout, low byte first: eight mantissa bytes with an explicit
    // leading one, then a 15-bit exponent biased by 16383 with the sign in the top bit. For 1.0
    // the top mantissa byte is 0x80 and the exponent is 0x3FFF. -2.5 is -1.01b times 2^1, so its
    // top mantissa byte is 0xA0 and the exponent 16384 with the sign set gives 0xC000.
    const Case cases[] = {
        {0.0, bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {1.0, bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
        {-2.5, bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0})},
        {12.34, bytes({0, 112, 61, 10, 215, 163, 112, 197, 2, 64})},
    };
    for (const Case &c : cases) {
        const TExtended80 e = DoubleToExtended(c.value);
        EXPECT_EQ(std::string(e.begin(), e.end()), c.ext) << c.value;
        EXPECT_EQ(ExtendedToDouble(e), c.value);
        // WriteFloat writes the same ten bytes after a single code byte.
        EXPECT_EQ(written([&](TXWriter &w) { w.WriteFloat(c.value); }), bytes({5}) + c.ext);
    }
}

TEST(Filer, ExtendedFloatMatchesTheX87Format) {
    // An LDBL_MANT_DIG of 64 marks long double as the 80-bit x87 type, whose first ten bytes then
    // serve as the reference.
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the x87 format here";
    // The fixed seed keeps the 2000 random bit patterns the same on every run. Together with the
    // listed edge values they cover normals, subnormals, signed zero and both infinities.
    std::mt19937_64 random(7);
    std::vector<double> values = {DBL_MIN, DBL_MAX, DBL_TRUE_MIN, -0.0, 1e-310, INFINITY, -INFINITY, 45000.5};
    for (int i = 0; i < 2000; ++i) {
        double d;
        const std::uint64_t bits = random();
        std::memcpy(&d, &bits, sizeof d);
        // NaNs are left out because a NaN never compares equal to itself, which would fail the
        // round-trip assertion.
        if (!std::isnan(d))
            values.push_back(d);
    }
    for (double d : values) {
        const long double ld = d;
        // A long double can be padded beyond ten bytes, so the buffer takes its full size but only
        // the first ten bytes are compared.
        unsigned char x87[sizeof(long double)] = {};
        std::memcpy(x87, &ld, sizeof ld);
        const TExtended80 e = DoubleToExtended(d);
        ASSERT_EQ(0, std::memcmp(e.data(), x87, 10)) << d;
        // Every double fits the 80-bit form exactly, so converting back must give the same double.
        ASSERT_EQ(ExtendedToDouble(e), d);
    }
}

// Values whose double is subnormal round once, to nearest even, as the x87 stores them.
TEST(Filer, ExtendedToSubnormalDoubleRoundsOnce) {
    struct Case {
        const char *ext;
        std::uint64_t bits;
    };
    // Each case is ten bytes in hex, low byte first, paired with the bit pattern of the double
    // expected from them.
    const Case cases[] = {
        // Just above half the smallest subnormal: rounding the mantissa to 53 bits first would
        // make it exactly half, which then rounds to zero.
        {"0800000000000080cc3b", 0x0000000000000001},
        // 16384.5 + 2^-49 units of the smallest subnormal: up to 16385.
        {"0100000000000180db3b", 0x0000000000004001},
        // Exactly half: to even (zero); one and a half: to two.
        {"0000000000000080cc3b", 0},
        {"00000000000000c0cd3b", 0x0000000000000002},
        // Far below the smallest subnormal, and an extended denormal.
        {"ffffffffffffffff0030", 0},
        {"01000000000000000000", 0},
        // Negative: the sign stays.
        {"0800000000000080ccbb", 0x8000000000000001},
    };
    for (const Case &c : cases) {
        const std::string ext = fromHex(c.ext);
        TExtended80 e{};
        std::memcpy(e.data(), ext.data(), e.size());
        const double d = ExtendedToDouble(e);
        std::uint64_t bits = 0;
        // Comparing raw bits tells -0.0 from 0.0 and shows a wrong last subnormal bit.
        std::memcpy(&bits, &d, sizeof bits);
        EXPECT_EQ(bits, c.bits) << std::hex << c.bits;
        // The same bytes behind a float code must give the same double when read through TXReader.
        platform::TMemoryStream stream(bytes({5}) + ext);
        TXReader reader(stream, 16);
        EXPECT_EQ(reader.ReadFloat(), d);
    }
}

// Any 80-bit value against the x87's own conversion (where long double is the x87 format).
TEST(Filer, ExtendedToDoubleMatchesTheX87Conversion) {
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "long double is not the x87 format here";
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        TExtended80 e{};
        // Setting bit 63 keeps the explicit integer bit on, so every generated value is a
        // normalized extended number.
        const std::uint64_t mantissa = random() | (std::uint64_t{1} << 63);
        // Exponents around the double range and its subnormal end, where rounding matters.
        const int exponents[] = {16383 - 1022, 16383 - 1075, 16383 + 1023, 16383 - 1050};
        // The four base exponents sit at the smallest normal double (2^-1022), just below the
        // smallest subnormal (2^-1075), at the largest exponent (2^1023) and inside the subnormal
        // range (2^-1050). The spread of -32..31 around each base crosses into underflow to zero
        // and overflow to infinity.
        const int exponent = exponents[i % 4] + static_cast<int>(random() % 64) - 32;
        // Bit 3 of the counter sets the sign, so runs of eight values alternate between positive
        // and negative.
        const std::uint16_t top = static_cast<std::uint16_t>(exponent | ((i & 8) ? 0x8000 : 0));
        for (int k = 0; k < 8; ++k)
            e[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(mantissa >> (8 * k));
        e[8] = static_cast<std::uint8_t>(top);
        e[9] = static_cast<std::uint8_t>(top >> 8);
        long double ld = 0;
        std::memcpy(&ld, e.data(), e.size());
        // The static_cast performs the x87's own conversion, which serves as the expected result.
        const double expected = static_cast<double>(ld);
        const double got = ExtendedToDouble(e);
        // memcmp compares bits, so a zero or an infinity with the wrong sign also fails.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << i;
    }
}

TEST(Filer, ReadersOfKinds) {
    platform::TMemoryStream stream(written([](TXWriter &w) {
        w.WriteSignature();
        w.WriteListStart();
        w.WriteBoolean(true);
        w.WriteBoolean(false);
        w.WriteInteger(-7);
        w.WriteFloat(0.25);
        w.WriteListStop();
    }));
    TXReader reader(stream, 16);
    reader.ReadSignature();
    reader.ReadListStart();
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadFloat(), -7.0);  // an integer read as a float
    EXPECT_EQ(reader.ReadFloat(), 0.25);
    // IsListEnd tests for the list end without consuming it, which is why ReadListStop still finds
    // it afterwards.
    EXPECT_TRUE(reader.IsListEnd());
    reader.ReadListStop();
}

TEST(Filer, ReaderStepsTheStreamBackOnRelease) {
    platform::TMemoryStream stream(written([](TXWriter &w) {
        w.WriteInteger(1000);
        w.WriteString("second");
    }));
    {
        // The 1024-byte buffer lets the reader read ahead past the integer. Even so, once the
        // reader is destroyed the stream stands just past the one value read: 1000 needs the
        // 16-bit form, so a code byte plus two bytes gives position 3.
        TXReader reader(stream, 1024);
        EXPECT_EQ(reader.ReadInteger(), 1000);
    }
    EXPECT_EQ(stream.Position(), 3);
}

TEST(Filer, FormatErrorsNameTheOperation) {
    struct Case {
        std::string data;
        std::function<void(TXReader &)> read;
        std::string message;
    };
    // Each message names the reader operation, the stream size and the position after the consumed
    // bytes. "At 1" on these short inputs means the error came right after the code byte.
    const Case cases[] = {
        {"TPF1", [](TXReader &r) { r.ReadSignature(); }, "TXReader.EReadError: SInvalidImage At 4"},
        {bytes({2, 5}), [](TXReader &r) { r.ReadBoolean(); },
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadBoolean Stream.Size=2 At 1"},
        {bytes({9}), [](TXReader &r) { r.ReadInteger(); },
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadInteger ReadValue invalid Stream.Size=1 At 1"},
        {bytes({2, 1}), [](TXReader &r) { r.ReadString(); },
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadString ReadValue invalid Stream.Size=2 At 1"},
        {bytes({9}), [](TXReader &r) { r.ReadWideString(); },
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.ReadWideString ReadValue invalid Stream.Size=1 At 1"},
        // The value of the wrong kind is skipped before the error.
        {bytes({6, 2, 'a', 'b', 0}), [](TXReader &r) { r.ReadListStart(); },
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.CheckValue ValueType: 1 Stream.Size=5 At 4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.data, c.read), c.message);
}

TEST(Filer, MalformedInputEndsTheReadWithAnError) {
    struct Case {
        const char *name;
        std::string data;
        std::function<void(TXReader &)> read;
        std::string message;
    };
    // Skips values until something fails. The loop ends only by an exception, which readError
    // catches, so every case that uses it must raise EReadError.
    auto skipAll = [](TXReader &r) {
        for (;;)
            r.SkipOneValue();
    };
    // Lengths larger than the remaining bytes, and input that simply ends, all give the plain
    // SReadError. Structural faults name SkipOneValue or CheckValue together with the size and
    // position. The 100000 nested list starts stop at position 66, long before the input ends, so
    // nesting depth is bounded rather than following the input.
    const Case cases[] = {
        {"empty", "", [](TXReader &r) { r.ReadSignature(); }, "SReadError"},
        {"truncated integer", bytes({4, 1, 2}), [](TXReader &r) { r.ReadInteger(); }, "SReadError"},
        {"huge long string", bytes({12, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}), [](TXReader &r) { r.ReadString(); }, "SReadError"},
        {"huge UTF-8 string", bytes({20, 0xFF, 0xFF, 0xFF, 0x7F}), [](TXReader &r) { r.ReadString(); }, "SReadError"},
        {"huge wide string", bytes({18, 0xFF, 0xFF, 0xFF, 0xFF}), [](TXReader &r) { r.ReadWideString(); }, "SReadError"},
        {"short string cut", bytes({6, 10, 'a'}), [](TXReader &r) { r.ReadString(); }, "SReadError"},
        {"huge binary skipped", bytes({10, 0xFF, 0xFF, 0xFF, 0xFF}), skipAll, "SReadError"},
        {"unterminated list", bytes({1, 2, 1, 2, 2}), skipAll, "SReadError"},
        {"unknown code", bytes({1, 2, 1, 99}), skipAll,
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.SkipOneValue unknown ValueType: 99 Stream.Size=4 At 4"},
        {"deep nesting", std::string(100000, '\x01'), skipAll,
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.SkipOneValue nesting too deep Stream.Size=100000 At 66"},
        {"collection item without list", bytes({14, 2, 5, 9, 0}), skipAll,
         "TXReader.EReadError: SInvalidPropertyValue: TXReader.CheckValue ValueType: 1 Stream.Size=5 At 4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.data, c.read), c.message) << c.name;
}

TEST(Filer, SkipOneValueSkipsEveryKind) {
    // Every code from 0 to 20 appears once, and the last value is a list. Each value is followed
    // by a 9, which ReadBoolean reads as true, so a case passes only if SkipOneValue consumed
    // exactly that one value.
    const std::string values[] = {
        bytes({0}),           bytes({2, 1}),          bytes({3, 1, 2}),       bytes({4, 1, 2, 3, 4}),
        bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}), bytes({6, 1, 'a'}), bytes({7, 2, 'i', 'd'}),
        bytes({8}),           bytes({9}),             bytes({10, 2, 0, 0, 0, 1, 2}),
        bytes({11, 1, 'a', 2, 'b', 'c', 0}),          bytes({12, 1, 0, 0, 0, 'z'}), bytes({13}),
        bytes({14, 2, 3, 1, 1, 'n', 9, 0, 1, 0, 0}),  bytes({15, 0, 0, 0, 0}),   bytes({16, 0, 0, 0, 0, 0, 0, 0, 0}),
        bytes({17, 0, 0, 0, 0, 0, 0, 0, 0}),          bytes({18, 1, 0, 0, 0, 'a', 0}),
        bytes({19, 0, 0, 0, 0, 0, 0, 0, 0}),          bytes({20, 1, 0, 0, 0, 'u'}),
        bytes({1, 2, 1, 1, 6, 1, 'x', 0, 0}),
    };
    for (const std::string &value : values) {
        platform::TMemoryStream stream(value + bytes({9}));
        TXReader reader(stream, 16);
        reader.SkipOneValue();
        // A failing case prints the value's code byte as a number.
        EXPECT_TRUE(reader.ReadBoolean()) << static_cast<int>(value[0]);
    }
}
