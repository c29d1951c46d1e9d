/*
 * Converts field values between their raw record-buffer bytes and typed accessors. A TField reads
 * and writes its bytes through its dataset's GetFieldData and SetFieldData, and blobs go through
 * GetBlobText and SetBlobText. Each As and SetAs accessor decodes by field type; when the type
 * stores another kind of value, it routes through a sibling accessor or through text. Currency and
 * BCD hold an int64 in units of 1/10000, dates hold int32 days, times hold int32 milliseconds, and
 * date-times hold a double. Free functions parse and format day.month.year hh:mm:ss text, and
 * TFieldDefs keeps definitions that are looked up by case-insensitive name.
 */
#include "foundation/dataset/field.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "foundation/dataset/data_set.h"
#include "foundation/dataset/db_errors.h"
#include "platform/case_fold.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"

namespace foundation {

namespace {

// Currency and BCD amounts are int64 counts of 1/10000; 12.345 is stored as 123450.
constexpr std::int64_t kCurrencyScale = 10000;

// Lowers only ASCII letters, independent of locale; used to compare the boolean words.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// from_chars rejects a leading '+', so it is skipped by hand; first != last rejects both "" and
// "+". Trailing text such as "12a" fails because ptr != last.
bool parseInt64(std::string_view text, std::int64_t &value) {
    const char *first = text.data();
    const char *last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && first != last;
}

// Accepts "." and "," as the decimal separator: texts typed on German systems use the comma.
}  // namespace

// Thousands separators are not handled: "1.000,5" becomes "1.000.5", parsing stops at the second
// dot and the call fails.
bool ParseFloatText(std::string_view text, double &value) {
    std::string s(text);
    for (char &c : s)
        if (c == ',')
            c = '.';
    const char *first = s.data();
    const char *last = s.data() + s.size();
    if (first != last && *first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last && first != last;
}

namespace {

// Uses 15 significant digits in general format, so 0.1 prints as "0.1"; if the conversion fails,
// the result is an empty string.
std::string formatDouble(double value) {
    std::array<char, 64> buf{};
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15);
    return ec == std::errc() ? std::string(buf.data(), ptr) : std::string();
}

[[noreturn]] void convertError(const char *templ, std::string_view text) {
    throw platform::EConvertError(platform::FormatMessage(templ, std::string(text)));
}

// memcpy reads from the byte buffer regardless of alignment.
template <typename T>
T load(const std::uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(std::uint8_t *p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool isDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

}  // namespace

// Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx). Example: "aä" is
// 61 C3 A4; with maxBytes 2, text[2] is A4, so n drops to 1 and only "a" is kept.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

TFieldDef &TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
    defs_.push_back({std::move(name), type, size, required});
    return defs_.back();
}

// Precondition: 0 <= index < the number of definitions.
void TFieldDefs::Delete(int index) { defs_.erase(defs_.begin() + index); }

// Linear and case-insensitive; with duplicate names the first match wins, and -1 means none.
int TFieldDefs::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < defs_.size(); ++i)
        if (platform::SameText(defs_[i].Name, name))
            return static_cast<int>(i);
    return -1;
}

// A negative size is clamped to 0.
TField::TField(std::string fieldName, TFieldType dataType, int size, TFieldKind kind)
    : name_(std::move(fieldName)), type_(dataType), size_(size < 0 ? 0 : size), kind_(kind) {}

// A field with no dataset reads as null (false).
bool TField::GetData(void *buffer) const { return dataSet_ && dataSet_->GetFieldData(*this, buffer); }

// Writing to a field with no dataset raises SFieldNotFound with the field's name.
void TField::SetData(const void *buffer) {
    if (!dataSet_)
        DatabaseErrorFmt(msg::SFieldNotFound, name_);
    dataSet_->SetFieldData(*this, buffer);
}

// Blobs are probed with a null buffer; other types read into a buffer one byte larger than
// DataSize, the same size AsString uses.
bool TField::IsNull() const {
    if (IsBlob())
        return !GetData(nullptr);
    std::vector<std::uint8_t> value(static_cast<std::size_t>(DataSize()) + 1);
    return !GetData(value.data());
}

// Blobs are cleared with empty text; other types get a null buffer through SetData.
void TField::Clear() {
    if (IsBlob())
        dataSet_->SetBlobText(*this, {});
    else
        SetData(nullptr);
}

// The zeroed 8-byte buffer fits the widest type, and the read width follows the type. Bytes FF FF
// read as -1 for ftSmallint and 65535 for ftWord. Dates and times come back as raw days or
// milliseconds, and null gives 0.
std::int64_t TField::integerValue() const {
    std::array<std::uint8_t, 8> v{};
    if (!GetData(v.data()))
        return 0;
    switch (type_) {
    case ftSmallint: return load<std::int16_t>(v.data());
    case ftWord:
    case ftBoolean: return load<std::uint16_t>(v.data());
    case ftInteger:
    case ftAutoInc:
    case ftDate:
    case ftTime: return load<std::int32_t>(v.data());
    default: return load<std::int64_t>(v.data());
    }
}

// The cast narrows, so out-of-range values wrap: 70000 stored in an ftSmallint reads back as 4464.
void TField::setIntegerValue(std::int64_t value) {
    std::array<std::uint8_t, 8> v{};
    switch (type_) {
    case ftSmallint: store(v.data(), static_cast<std::int16_t>(value)); break;
    case ftWord:
    case ftBoolean: store(v.data(), static_cast<std::uint16_t>(value)); break;
    case ftInteger:
    case ftAutoInc: store(v.data(), static_cast<std::int32_t>(value)); break;
    default: store(v.data(), value); break;
    }
    SetData(v.data());
}

void TField::setTextValue(std::string_view text) {
    switch (type_) {
    case ftString:
    case ftFixedChar:
    case ftWideString: {
        // One byte of DataSize is kept for the terminating zero. The text is cut at its first NUL,
        // then to room bytes on a UTF-8 boundary.
        const std::size_t room = static_cast<std::size_t>(DataSize()) - 1;
        std::string value(room + 1, '\0');
        const std::string_view cut = Utf8Prefix(text.substr(0, text.find('\0')), room);
        std::memcpy(value.data(), cut.data(), cut.size());
        SetData(value.data());
        break;
    }
    case ftBytes: {
        // ftBytes always writes size_ bytes: short text is zero-padded and excess is dropped.
        std::string value(static_cast<std::size_t>(size_), '\0');
        std::memcpy(value.data(), text.data(), std::min(text.size(), value.size()));
        SetData(value.data());
        break;
    }
    case ftVarBytes: {
        // ftVarBytes writes a native-order uint16 length, then at most size_ bytes.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size_));
        std::string value(static_cast<std::size_t>(size_) + 2, '\0');
        store(reinterpret_cast<std::uint8_t *>(value.data()), static_cast<std::uint16_t>(n));
        std::memcpy(value.data() + 2, text.data(), n);
        SetData(value.data());
        break;
    }
    // Every other type is treated as blob text.
    default: dataSet_->SetBlobText(*this, text); break;
    }
}

std::string TField::AsString() const {
    // Blobs are read as text from the dataset; null non-blob fields give "".
    if (IsBlob())
        return dataSet_ ? dataSet_->GetBlobText(*this) : std::string();
    std::vector<std::uint8_t> v(static_cast<std::size_t>(DataSize()) + 1);
    if (!GetData(v.data()))
        return {};
    switch (type_) {
    case ftString:
    case ftFixedChar:
    // Reads up to the first zero byte.
    case ftWideString: return std::string(reinterpret_cast<const char *>(v.data()));
    case ftBoolean: return load<std::uint16_t>(v.data()) ? "True" : "False";
    case ftFloat: return formatDouble(load<double>(v.data()));
    case ftCurrency:
    // The scaled value is divided back, so 123450 gives "12.345".
    case ftBCD: return formatDouble(static_cast<double>(load<std::int64_t>(v.data())) / kCurrencyScale);
    case ftDate:
    case ftTime:
    case ftDateTime: return FormatDateTimeText(type_, AsDateTime());
    // Returns all size_ bytes, zero padding included.
    case ftBytes: return std::string(reinterpret_cast<const char *>(v.data()), static_cast<std::size_t>(size_));
    case ftVarBytes: {
        // The stored length is clamped to size_, so the copy never passes the buffer.
        const std::size_t n = std::min<std::size_t>(load<std::uint16_t>(v.data()), static_cast<std::size_t>(size_));
        return std::string(reinterpret_cast<const char *>(v.data()) + 2, n);
    }
    case ftADT: return {};
    default: return std::to_string(integerValue());
    }
}

// Empty text sets numeric, boolean and date fields to null rather than zero.
void TField::SetAsString(std::string_view text) {
    switch (type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        if (text.empty())
            return Clear();
        std::int64_t v = 0;
        if (!parseInt64(text, v))
            convertError(platform::msg::SInvalidInteger, text);
        return setIntegerValue(v);
    }
    case ftBoolean: {
        if (text.empty())
            return Clear();
        const std::string t = asciiLower(text);
        // Matching is case-insensitive: "TRUE", "t" and "1" are accepted; anything else raises.
        if (t == "true" || t == "t" || t == "1")
            return SetAsBoolean(true);
        if (t == "false" || t == "f" || t == "0")
            return SetAsBoolean(false);
        convertError(platform::msg::SInvalidBoolean, text);
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        if (text.empty())
            return Clear();
        double v = 0;
        if (!ParseFloatText(text, v))
            convertError(platform::msg::SInvalidFloat, text);
        // Currency and BCD go through SetAsCurrency, which rounds to 1/10000.
        return type_ == ftFloat ? SetAsFloat(v) : SetAsCurrency(v);
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        if (text.empty())
            return Clear();
        platform::TDateTime v = 0;
        // A date or time that does not parse raises with the SInvalidFloat message.
        if (!ParseDateTimeText(type_, text, v))
            convertError(platform::msg::SInvalidFloat, text);
        return SetAsDateTime(v);
    }
    // ftADT fields ignore text.
    case ftADT: return;
    default: return setTextValue(text);
    }
}

std::int32_t TField::AsInteger() const {
    switch (type_) {
    case ftFloat:
    case ftCurrency:
    // Float and currency values are rounded to the nearest integer, not truncated.
    case ftBCD: return platform::RoundToInt(AsFloat());
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo: {
        const std::string t = AsString();
        if (t.empty())
            return 0;
        std::int64_t v = 0;
        if (!parseInt64(t, v))
            convertError(platform::msg::SInvalidInteger, t);
        // Text is parsed as int64, and the cast keeps only its low 32 bits.
        return static_cast<std::int32_t>(v);
    }
    default: return static_cast<std::int32_t>(integerValue());
    }
}

// Widens the value so one switch in SetAsLargeInt serves every target type.
void TField::SetAsInteger(std::int32_t value) { SetAsLargeInt(value); }

std::int64_t TField::AsLargeInt() const {
    switch (type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftAutoInc:
    case ftLargeint: return integerValue();
    // Non-integer types go through AsInteger, so their result is limited to 32 bits.
    default: return AsInteger();
    }
}

void TField::SetAsLargeInt(std::int64_t value) {
    switch (type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return setIntegerValue(value);
    case ftBoolean: return SetAsBoolean(value != 0);
    case ftFloat: return SetAsFloat(static_cast<double>(value));
    case ftCurrency:
    // Whole numbers are scaled up: 5 is stored as 50000.
    case ftBCD: return SetAsCurrencyScaled(value * kCurrencyScale);
    default: return SetAsString(std::to_string(value));
    }
}

double TField::AsFloat() const {
    switch (type_) {
    case ftFloat: {
        std::array<std::uint8_t, 8> v{};
        // A null float reads as 0.0.
        return GetData(v.data()) ? load<double>(v.data()) : 0.0;
    }
    case ftCurrency:
    case ftBCD: return static_cast<double>(AsCurrencyScaled()) / kCurrencyScale;
    case ftDate:
    case ftTime:
    case ftDateTime: return AsDateTime();
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftAutoInc:
    case ftLargeint: return static_cast<double>(integerValue());
    default: {
        const std::string t = AsString();
        double v = 0;
        // Text types: empty gives 0, and otherwise either decimal separator is accepted.
        if (!t.empty() && !ParseFloatText(t, v))
            convertError(platform::msg::SInvalidFloat, t);
        return v;
    }
    }
}

void TField::SetAsFloat(double value) {
    switch (type_) {
    case ftFloat: {
        std::array<std::uint8_t, 8> v{};
        store(v.data(), value);
        return SetData(v.data());
    }
    case ftCurrency:
    case ftBCD: return SetAsCurrency(value);
    case ftDate:
    case ftTime:
    case ftDateTime: return SetAsDateTime(value);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    // Rounded to int64 first; setIntegerValue then narrows to the field's width.
    case ftLargeint: return setIntegerValue(platform::RoundToInt<std::int64_t>(value));
    default: return SetAsString(formatDouble(value));
    }
}

bool TField::AsBoolean() const {
    // Non-boolean types compare their text: "true", "t" or "1" in any case is true; anything else,
    // including empty, is false.
    if (type_ == ftBoolean)
        return integerValue() != 0;
    const std::string t = asciiLower(AsString());
    return t == "true" || t == "t" || t == "1";
}

void TField::SetAsBoolean(bool value) {
    if (type_ != ftBoolean)
        return SetAsString(value ? "True" : "False");
    std::array<std::uint8_t, 2> v{};
    store(v.data(), static_cast<std::uint16_t>(value ? 1 : 0));
    SetData(v.data());
}

// Dates are kept as whole days since 1899-12-30, times as milliseconds of the day, date-times
// as the TDateTime double.
platform::TDateTime TField::AsDateTime() const {
    std::array<std::uint8_t, 8> v{};
    switch (type_) {
    case ftDate: return GetData(v.data()) ? load<std::int32_t>(v.data()) : 0.0;
    // Milliseconds become a fraction of a day: 43200000 gives 0.5.
    case ftTime: return GetData(v.data()) ? load<std::int32_t>(v.data()) / platform::MSecsPerDay : 0.0;
    case ftDateTime: return GetData(v.data()) ? load<double>(v.data()) : 0.0;
    default: {
        const std::string t = AsString();
        platform::TDateTime dt = 0;
        if (!t.empty() && !ParseDateTimeText(ftDateTime, t, dt))
            convertError(platform::msg::SInvalidFloat, t);
        return dt;
    }
    }
}

void TField::SetAsDateTime(platform::TDateTime value) {
    std::array<std::uint8_t, 8> v{};
    switch (type_) {
    // floor moves dates before day 0 to the earlier day, so -1.25 becomes -2; SaturatingCast
    // clamps values outside the int32 range.
    case ftDate: store(v.data(), platform::SaturatingCast<std::int32_t>(std::floor(value))); break;
    case ftTime: {
        // Only the absolute fraction is kept: 45000.75 stores 64800000 ms, and a negative value
        // stores its fraction as positive.
        const double frac = std::fabs(value - std::trunc(value));
        store(v.data(), platform::RoundToInt<std::int32_t>(frac * platform::MSecsPerDay));
        break;
    }
    case ftDateTime: store(v.data(), value); break;
    // Other types receive the value as date-time text.
    default: return isDateType(type_) ? void() : SetAsString(FormatDateTimeText(ftDateTime, value));
    }
    SetData(v.data());
}

// Reads through AsFloat, so the amount passes through a double.
double TField::AsCurrency() const { return AsFloat(); }

void TField::SetAsCurrency(double amount) {
    // Rounds to the nearest 1/10000: 1.23456 becomes 12346.
    SetAsCurrencyScaled(platform::RoundToInt<std::int64_t>(amount * kCurrencyScale));
}

std::int64_t TField::AsCurrencyScaled() const {
    if (type_ != ftCurrency && type_ != ftBCD)
        return platform::RoundToInt<std::int64_t>(AsFloat() * kCurrencyScale);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(DataSize()) + 1);
    return GetData(v.data()) ? load<std::int64_t>(v.data()) : 0;
}

void TField::SetAsCurrencyScaled(std::int64_t scaled) {
    if (type_ != ftCurrency && type_ != ftBCD)
        return SetAsFloat(static_cast<double>(scaled) / kCurrencyScale);
    // Precondition: DataSize is at least 8, the size of the int64 written.
    std::vector<std::uint8_t> v(static_cast<std::size_t>(DataSize()), 0);
    store(v.data(), scaled);
    SetData(v.data());
}

void TField::AssignValue(const TField &source) {
    // A null source clears the target; otherwise the target's type picks the accessor. Currency to
    // currency copies the scaled integer exactly, without a double.
    if (source.IsNull())
        return Clear();
    switch (type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return SetAsLargeInt(source.AsLargeInt());
    case ftBoolean: return SetAsBoolean(source.AsBoolean());
    case ftFloat: return SetAsFloat(source.AsFloat());
    case ftCurrency:
    case ftBCD: return SetAsCurrencyScaled(source.AsCurrencyScaled());
    case ftDate:
    case ftTime:
    case ftDateTime: return SetAsDateTime(source.AsDateTime());
    default: return SetAsString(source.AsString());
    }
}

std::string FormatDateTimeText(TFieldType type, platform::TDateTime value) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    platform::DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    char buf[40];
    const bool withDate = type != ftTime;
    // A date-time shows its time only when hours, minutes or seconds are non-zero; milliseconds
    // are never printed.
    const bool withTime = type == ftTime || (type == ftDateTime && (h || mi || s));
    std::string out;
    if (withDate) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, mo, y);
        out += buf;
    }
    if (withTime) {
        std::snprintf(buf, sizeof buf, "%s%02d:%02d:%02d", withDate ? " " : "", h, mi, s);
        out += buf;
    }
    return out;
}

namespace {

// Reads up to `count` numbers separated by `sep`; false on anything else.
bool readNumbers(std::string_view text, char sep, int minCount, int maxCount, std::array<int, 3> &out) {
    int n = 0;
    std::size_t pos = 0;
    while (n < maxCount) {
        std::size_t end = text.find(sep, pos);
        const std::string_view part = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        int v = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // Each part must be digits only and non-negative: "1..2" fails on its empty part, and "-1"
        // fails on v < 0.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size() || v < 0)
            return false;
        out[static_cast<std::size_t>(n++)] = v;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
        if (n == maxCount)
            return false;
    }
    // Too few numbers fail: "12" is not a time, while "12:30" is.
    return n >= minCount;
}

bool parseDate(std::string_view text, platform::TDateTime &value) {
    std::array<int, 3> p{};
    if (!readNumbers(text, '.', 3, 3, p))
        return false;
    // Two-digit years pivot at 50: "01.02.49" is 2049 and "01.02.50" is 1950; three-digit years
    // are taken as written.
    const int y = p[2] < 100 ? p[2] + (p[2] < 50 ? 2000 : 1900) : p[2];
    // February allows 29 here; the leap-year test below rejects 29 February in other years.
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (p[1] < 1 || p[1] > 12 || p[0] < 1 || p[0] > kDays[static_cast<std::size_t>(p[1] - 1)] || y > 9999)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (p[1] == 2 && p[0] == 29 && !leap)
        return false;
    // Rounds the encoded date to the nearest whole day.
    value = std::floor(platform::EncodeDateTime(y, p[1], p[0]) + 0.5);
    return true;
}

bool parseTime(std::string_view text, platform::TDateTime &value) {
    std::array<int, 3> p{};
    if (!readNumbers(text, ':', 2, 3, p) || p[0] > 23 || p[1] > 59 || p[2] > 59)
        return false;
    // Seconds are divided by seconds per day: "12:30" gives 45000 / 86400, about 0.520833.
    value = ((p[0] * 60.0 + p[1]) * 60.0 + p[2]) / platform::SecsPerDay;
    return true;
}

}  // namespace

bool ParseDateTimeText(TFieldType type, std::string_view text, platform::TDateTime &value) {
    // Only spaces are trimmed, not tabs.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (type == ftTime)
        return parseTime(text, value);
    const std::size_t blank = text.find(' ');
    platform::TDateTime date = 0, time = 0;
    if (blank == std::string_view::npos) {
        // For ftDateTime, text that is not a date may be a time alone: "08:15" gives 0.34375 on
        // day 0.
        if (!parseDate(text, date))
            return type == ftDateTime && parseTime(text, value);
        value = date;
        return true;
    }
    // ftDate rejects any text that contains a blank.
    if (type == ftDate || !parseDate(text.substr(0, blank), date) || !parseTime(text.substr(blank + 1), time))
        return false;
    // The time takes the date's sign: date -1 with 06:00 gives -1.25, whose fraction SetAsDateTime
    // reads back as 0.25.
    value = date >= 0 ? date + time : date - time;
    return true;
}

}  // namespace foundation
