#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace foundation {

// The value codes of the filer stream (as the class library's component streams number them).
enum TValueType : std::uint8_t {
    vaNull = 0,  // end of list
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
};

// Common base of the writer and reader: the stream (not owned) and the buffer.
class TXFiler {
public:
    TXFiler(platform::TStream &stream, int bufferSize);
    virtual ~TXFiler() = default;
    TXFiler(const TXFiler &) = delete;
    TXFiler &operator=(const TXFiler &) = delete;

protected:
    platform::TStream &Stream;
    std::vector<std::uint8_t> Buffer;
    std::size_t BufferPos = 0;
};

// Writes typed values: each a code byte and its data; lists end with the end byte.
class TXWriter : public TXFiler {
public:
    using TXFiler::TXFiler;
    // Flushes what is still buffered (an error then is lost: call FlushData to see it).
    ~TXWriter() override;

    void WriteSignature();
    void WriteListStart() { WriteValueType(vaList); }
    void WriteListStop() { WriteValueType(vaNull); }
    void WriteBoolean(bool value) { WriteValueType(value ? vaTrue : vaFalse); }
    // The smallest of the 8-, 16- and 32-bit forms.
    void WriteInteger(std::int32_t value);
    // The 10-byte extended form.
    void WriteFloat(double value);
    // ASCII text as a short (below 256 bytes) or long string, any other text as UTF-8.
    void WriteString(std::string_view text);
    void WriteValueType(TValueType code);
    void WriteData(const void *bytes, std::size_t count);
    void FlushData();
};

// Reads typed values. Input is outside data: every length is checked against the bytes left
// before anything is allocated, nesting is capped, and a malformed value ends the read with
// EReadError.
class TXReader : public TXFiler {
public:
    TXReader(platform::TStream &stream, int bufferSize);
    // Steps the stream back over bytes read ahead, so it stands right behind the last value.
    ~TXReader() override;

    void ReadSignature();
    TValueType ReadValueType();
    TValueType PeekValueType();
    bool IsListEnd() { return PeekValueType() == vaNull; }
    // Consumes the next value's code; another code skips that value and fails.
    void CheckValue(TValueType code);
    void ReadListStart() { CheckValue(vaList); }
    void ReadListStop() { CheckValue(vaNull); }
    bool ReadBoolean();
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();
    // Integers are accepted and converted.
    double ReadFloat();
    // Text as UTF-8: UTF-8 and UTF-16 values as they are, short and long strings as UTF-8 when
    // they are, else as Windows-1252.
    std::string ReadString();
    std::u16string ReadWideString();
    void SkipOneValue();
    void ReadData(void *bytes, std::size_t count);
    void SkipBytes(std::uint64_t count);

    // Bytes consumed from the stream's position at creation.
    std::int64_t Position() const;

private:
    [[noreturn]] void fail(const std::string &message, bool propertyValue = true) const;
    std::string sizeText() const;
    std::uint32_t readLength();
    // Checks that count more bytes exist before anything that size is allocated.
    void need(std::uint64_t count);
    std::string readBytes(std::uint64_t count);
    std::int64_t readIntegerData(TValueType code);
    void skipValue(TValueType code, int depth);
    void fill();

    std::size_t BufferFill = 0;
    std::int64_t start_ = 0;
    std::int64_t consumedBeforeBuffer_ = 0;
    std::int64_t size_ = 0;
};

}  // namespace foundation
