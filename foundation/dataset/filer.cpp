/*
 * Implements the buffered writer and reader of the typed value stream, where each value is one
 * code byte followed by little-endian data. The writer gathers bytes in Buffer and passes them to
 * the stream only when the buffer is full, on FlushData, or at destruction. The reader refills
 * Buffer from the stream in chunks and counts consumed bytes as consumedBeforeBuffer_ plus
 * BufferPos. Lengths are checked against the stream size taken at construction before any
 * allocation. Peeking reads a code and steps BufferPos back one byte. Every error throws
 * EReadError carrying the absolute stream position.
 */
#include "foundation/dataset/filer.h"

#include <algorithm>
#include <cstring>

#include "foundation/dataset/extended_float.h"
#include "foundation/utf16.h"
#include "platform/cp1252.h"
#include "platform/exceptions.h"
#include "platform/utf8.h"

namespace foundation {

namespace {

constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
// Deeper nesting than any stream of this program has; stops hostile input from exhausting the stack.
constexpr int kMaxDepth = 64;
// Size of the stack scratch array SkipBytes reads into, so skipping never allocates memory
// matching a length taken from the stream.
constexpr std::size_t kSkipPiece = 256;

template <typename T>
void putLE(std::uint8_t *p, T value) {
    // Lowest byte first: a std::uint16_t 0x1234 becomes 34 12.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 to UTF-16 as the stream's senders wrote it: 1- to 4-byte sequences, and surrogate halves
// encoded one by one (3 bytes each). A malformed sequence makes the whole text empty.
std::u16string decodeUtf8Value(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        // The lead byte fixes the length: 0xC0–0xDF gives 2, 0xE0–0xEF gives 3, 0xF0 and above
        // gives 4. A continuation byte (0x80–0xBF) in lead position gives 0 and is rejected.
        const std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
        if (len == 0 || b0 > 0xF4 || i + len > bytes.size())
            return {};
        // Keeps only the lead byte's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and
        // 0x07 for 4.
        char32_t cp = b0 & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return {};
            cp = (cp << 6) | (b & 0x3F);
        }
        // Rejects overlong forms; for example C0 80 decodes to 0, below the 2-byte minimum 0x80. A
        // surrogate half encoded alone is still accepted and pushed as a single unit.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF)
            return {};
        // Splits into a surrogate pair; U+1F600 gives 0xF600, so the high unit is
        // 0xD800+0x3D=0xD83D and the low unit is 0xDC00+0x200=0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

}  // namespace

// The buffer holds at least 16 bytes. A zero-size buffer would let WriteData and ReadData copy
// nothing per pass and never finish.
TXFiler::TXFiler(platform::TStream &stream, int bufferSize)
    : Stream(stream), Buffer(static_cast<std::size_t>(std::max(bufferSize, 16))) {}

TXWriter::~TXWriter() {
    try {
        FlushData();
    } catch (...) {
    }
}

void TXWriter::WriteData(const void *bytes, std::size_t count) {
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    while (count > 0) {
        // Flushes only when the buffer is full, so written bytes can stay in memory until
        // FlushData or destruction.
        if (BufferPos == Buffer.size())
            FlushData();
        const std::size_t n = std::min(count, Buffer.size() - BufferPos);
        std::memcpy(Buffer.data() + BufferPos, p, n);
        BufferPos += n;
        p += n;
        count -= n;
    }
}

void TXWriter::FlushData() {
    if (BufferPos == 0)
        return;
    const std::size_t n = BufferPos;
    // Resets the position before writing, so that if WriteBuffer throws, the destructor's
    // FlushData does not send the same bytes again.
    BufferPos = 0;
    Stream.WriteBuffer(Buffer.data(), static_cast<std::int64_t>(n));
}

void TXWriter::WriteValueType(TValueType code) { WriteData(&code, 1); }

void TXWriter::WriteSignature() { WriteData(kSignature, sizeof kSignature); }

void TXWriter::WriteInteger(std::int32_t value) {
    std::uint8_t data[5];
    std::size_t size;
    // Example: 200 falls outside the 8-bit range, so it is written as 03 C8 00; -1 is written as
    // 02 FF.
    if (value >= -128 && value <= 127) {
        data[0] = vaInt8;
        size = 1;
    } else if (value >= -32768 && value <= 32767) {
        data[0] = vaInt16;
        size = 2;
    } else {
        data[0] = vaInt32;
        size = 4;
    }
    // All four bytes are filled but only the first size bytes are sent. Little-endian order means
    // these low bytes still hold the value in two's complement.
    putLE(data + 1, static_cast<std::uint32_t>(value));
    WriteData(data, size + 1);
}

void TXWriter::WriteFloat(double value) {
    WriteValueType(vaExtended);
    const TExtended80 bytes = DoubleToExtended(value);
    WriteData(bytes.data(), bytes.size());
}

void TXWriter::WriteString(std::string_view text) {
    std::string converted;
    TValueType code;
    // ASCII text below 256 bytes uses the 1-byte length form; longer ASCII text uses the 4-byte
    // length of vaLString.
    if (isAscii(text)) {
        code = text.size() < 256 ? vaString : vaLString;
    } else {
        // Bytes that are no UTF-8 (a file name from an old system) are read as Windows-1252.
        if (!platform::utf8::isValid(text)) {
            converted = platform::cp1252::decodeValue(text);
            text = converted;
        }
        code = vaUTF8String;
    }
    // The length must fit the 4-byte length field.
    if (text.size() > 0xFFFFFFFFu)
        throw platform::EWriteError(platform::msg::SWriteError);
    WriteValueType(code);
    if (code == vaString) {
        const auto len = static_cast<std::uint8_t>(text.size());
        WriteData(&len, 1);
    } else {
        std::uint8_t len[4];
        putLE(len, static_cast<std::uint32_t>(text.size()));
        WriteData(len, 4);
    }
    WriteData(text.data(), text.size());
}

TXReader::TXReader(platform::TStream &stream, int bufferSize) : TXFiler(stream, bufferSize) {
    // Start and size are read once. need measures the bytes left against these values, so growth
    // of the stream afterwards is not seen.
    start_ = Stream.Position();
    size_ = Stream.Size();
}

TXReader::~TXReader() {
    // Bytes fetched into the buffer but not consumed. Seeking back over them leaves the stream at
    // start_ + Position().
    const std::size_t ahead = BufferFill - BufferPos;
    if (ahead == 0)
        return;
    try {
        Stream.Seek(-static_cast<std::int64_t>(ahead), platform::soCurrent);
    } catch (...) {
    }
}

std::int64_t TXReader::Position() const { return consumedBeforeBuffer_ + static_cast<std::int64_t>(BufferPos); }

std::string TXReader::sizeText() const { return " Stream.Size=" + std::to_string(size_); }

void TXReader::fail(const std::string &message, bool propertyValue) const {
    throw platform::EReadError("TXReader.EReadError: " + std::string(propertyValue ? "SInvalidPropertyValue: " : "") +
                               message + " At " + std::to_string(start_ + Position()));
}

void TXReader::fill() {
    // Adds the whole previous fill. This is correct only because fill runs when BufferPos equals
    // BufferFill, so Position stays continuous.
    consumedBeforeBuffer_ += static_cast<std::int64_t>(BufferFill);
    BufferPos = 0;
    BufferFill = 0;
    const std::int64_t got = Stream.Read(Buffer.data(), static_cast<std::int64_t>(Buffer.size()));
    // A failed or empty read leaves the buffer empty, and the caller ReadData then throws.
    BufferFill = got > 0 ? static_cast<std::size_t>(got) : 0;
}

void TXReader::ReadData(void *bytes, std::size_t count) {
    auto *p = static_cast<std::uint8_t *>(bytes);
    while (count > 0) {
        if (BufferPos == BufferFill) {
            fill();
            if (BufferFill == 0)
                throw platform::EReadError("SReadError");
        }
        const std::size_t n = std::min(count, BufferFill - BufferPos);
        std::memcpy(p, Buffer.data() + BufferPos, n);
        BufferPos += n;
        p += n;
        count -= n;
    }
}

void TXReader::need(std::uint64_t count) {
    // Example: size 100, start 10, position 30 leaves 60 bytes. A request for 61 throws, and a
    // negative remainder always throws.
    const std::int64_t left = size_ - start_ - Position();
    if (left < 0 || count > static_cast<std::uint64_t>(left))
        throw platform::EReadError("SReadError");
}

void TXReader::SkipBytes(std::uint64_t count) {
    need(count);
    std::uint8_t piece[kSkipPiece];
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kSkipPiece));
        ReadData(piece, n);
        count -= n;
    }
}

std::string TXReader::readBytes(std::uint64_t count) {
    need(count);
    // Allocated only after need has confirmed that many bytes remain.
    std::string out(static_cast<std::size_t>(count), '\0');
    ReadData(out.data(), out.size());
    return out;
}

std::uint32_t TXReader::readLength() {
    std::uint8_t b[4];
    ReadData(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void TXReader::ReadSignature() {
    char sig[4];
    ReadData(sig, 4);
    if (std::memcmp(sig, kSignature, 4) != 0)
        fail("SInvalidImage", false);
}

TValueType TXReader::ReadValueType() {
    std::uint8_t code;
    ReadData(&code, 1);
    return static_cast<TValueType>(code);
}

TValueType TXReader::PeekValueType() {
    const TValueType code = ReadValueType();
    // Stepping back is valid: the byte just read is still in the buffer, at index 0 even if a
    // refill happened for it.
    --BufferPos;
    return code;
}

void TXReader::CheckValue(TValueType code) {
    const TValueType found = ReadValueType();
    if (found == code)
        return;
    // The unexpected value is skipped first, so the reported position lies past it.
    skipValue(found, 0);
    fail("TXReader.CheckValue ValueType: " + std::to_string(static_cast<int>(code)) + sizeText());
}

bool TXReader::ReadBoolean() {
    const TValueType code = ReadValueType();
    if (code == vaFalse || code == vaTrue)
        return code == vaTrue;
    fail("TXReader.ReadBoolean" + sizeText());
}

std::int64_t TXReader::readIntegerData(TValueType code) {
    // Indexed by code: vaInt8 (2) reads 1 byte, vaInt16 (3) reads 2, vaInt32 (4) reads 4; vaInt64
    // is handled separately as 8.
    static constexpr std::size_t kWidth[] = {0, 0, 1, 2, 4};
    const std::size_t width = code == vaInt64 ? 8 : kWidth[code];
    std::uint8_t b[8] = {};
    ReadData(b, width);
    std::uint64_t v = 0;
    for (std::size_t i = width; i-- > 0;)
        v = (v << 8) | b[i];
    // Sign-extends: bytes FE FF give 0xFFFE, and shifting left 48 then arithmetically right 48
    // yields -2. For 8 bytes the shift is 0.
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    return static_cast<std::int64_t>(v << shift) >> shift;
}

std::int32_t TXReader::ReadInteger() {
    const TValueType code = ReadValueType();
    if (code != vaInt8 && code != vaInt16 && code != vaInt32)
        fail("TXReader.ReadInteger ReadValue invalid" + sizeText());
    return static_cast<std::int32_t>(readIntegerData(code));
}

std::int64_t TXReader::ReadInt64() {
    if (PeekValueType() == vaInt64)
        return readIntegerData(ReadValueType());
    // Any code other than vaInt64 goes to ReadInteger, which fails on non-integer codes.
    return ReadInteger();
}

double TXReader::ReadFloat() {
    if (PeekValueType() != vaExtended)
        return static_cast<double>(ReadInt64());
    ReadValueType();
    TExtended80 bytes{};
    ReadData(bytes.data(), bytes.size());
    return ExtendedToDouble(bytes);
}

std::string TXReader::ReadString() {
    const TValueType code = ReadValueType();
    switch (code) {
    case vaString: {
        std::uint8_t len;
        ReadData(&len, 1);
        // Short string: one length byte, then bytes passed through cp1252::decodeValue.
        return platform::cp1252::decodeValue(readBytes(len));
    }
    case vaLString: return platform::cp1252::decodeValue(readBytes(readLength()));
    // Goes through UTF-16 decoding first, so a malformed UTF-8 value reads as an empty string.
    case vaUTF8String: return utf16::ToUtf8(decodeUtf8Value(readBytes(readLength())));
    case vaWString: {
        // Steps back over the code so ReadWideString reads it again.
        --BufferPos;
        return utf16::ToUtf8(ReadWideString());
    }
    default: fail("TXReader.ReadString ReadValue invalid" + sizeText());
    }
}

std::u16string TXReader::ReadWideString() {
    const TValueType code = ReadValueType();
    switch (code) {
    case vaString:
    case vaLString: {
        // Steps back so ReadString handles the code, then converts its UTF-8 result to UTF-16.
        --BufferPos;
        return utf16::FromUtf8(ReadString());
    }
    case vaWString: {
        const std::uint64_t count = readLength();
        // The product is computed in 64 bits, so a length up to 0xFFFFFFFF cannot overflow, and
        // need checks it before allocation.
        const std::string bytes = readBytes(count * 2);
        std::u16string out(static_cast<std::size_t>(count), u'\0');
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        return out;
    }
    case vaUTF8String: return decodeUtf8Value(readBytes(readLength()));
    default: fail("TXReader.ReadWideString ReadValue invalid" + sizeText());
    }
}

void TXReader::SkipOneValue() { skipValue(ReadValueType(), 0); }

void TXReader::skipValue(TValueType code, int depth) {
    // Depth rises by one for each nested list or collection element; a depth above 64 fails.
    if (depth > kMaxDepth)
        fail("TXReader.SkipOneValue nesting too deep" + sizeText());
    std::uint8_t len = 0;
    switch (code) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: return;
    case vaList:
        while (PeekValueType() != vaNull)
            skipValue(ReadValueType(), depth + 1);
        ReadValueType();
        return;
    case vaInt8: return SkipBytes(1);
    case vaInt16: return SkipBytes(2);
    case vaInt32:
    case vaSingle: return SkipBytes(4);
    case vaExtended: return SkipBytes(10);
    case vaCurrency:
    case vaDate:
    case vaInt64: return SkipBytes(8);
    case vaString:
    case vaIdent:
        ReadData(&len, 1);
        return SkipBytes(len);
    case vaBinary:
    case vaLString:
    case vaUTF8String: return SkipBytes(readLength());
    case vaWString: return SkipBytes(std::uint64_t{readLength()} * 2);
    case vaSet:
        // A set is a series of length-prefixed names ended by a zero length byte.
        for (ReadData(&len, 1); len != 0; ReadData(&len, 1))
            SkipBytes(len);
        return;
    case vaCollection:
        // Each collection item may start with an integer order value, followed by a list of
        // name/value pairs; each name has a 1-byte length. Each list ends with vaNull, and the
        // collection's own end byte is read after the loop.
        while (PeekValueType() != vaNull) {
            TValueType item = ReadValueType();
            if (item == vaInt8 || item == vaInt16 || item == vaInt32) {
                skipValue(item, depth + 1);
                item = ReadValueType();
            }
            if (item != vaList)
                fail("TXReader.CheckValue ValueType: 1" + sizeText());
            while (PeekValueType() != vaNull) {
                ReadData(&len, 1);
                SkipBytes(len);
                skipValue(ReadValueType(), depth + 1);
            }
            ReadValueType();
        }
        ReadValueType();
        return;
    }
    // Codes outside the handled set, for example 21 and above, fail here.
    fail("TXReader.SkipOneValue unknown ValueType: " + std::to_string(static_cast<int>(code)) + sizeText());
}

}  // namespace foundation
