#pragma once

#include "platform/date_time.h"

#include <cstdint>
#include <string>

namespace platform {

enum class TVarType { Empty, Null, Boolean, Integer, Int64, Double, String, DateTime };

// The small variant that job parameters and dataset fields pass around. Conversions follow the
// class library: numbers and strings convert both ways (without the locale: "." as decimal
// separator), Empty reads as 0 / "" / false, Null and impossible conversions raise EConvertError.
class TVariant {
public:
    TVariant() = default;
    static TVariant Null();
    TVariant(bool v) : type_(TVarType::Boolean), int_(v) {}
    TVariant(std::int32_t v) : type_(TVarType::Integer), int_(v) {}
    TVariant(std::int64_t v) : type_(TVarType::Int64), int_(v) {}
    TVariant(double v) : type_(TVarType::Double), double_(v) {}
    TVariant(std::string v) : type_(TVarType::String), text_(std::move(v)) {}
    TVariant(const char *v) : type_(TVarType::String), text_(v) {}
    static TVariant FromDateTime(TDateTime v);

    TVarType VarType() const { return type_; }
    bool IsEmpty() const { return VarType() == TVarType::Empty; }
    bool IsNull() const { return VarType() == TVarType::Null; }

    bool AsBoolean() const;
    std::int32_t AsInteger() const;  // raises when the value does not fit
    std::int64_t AsInt64() const;
    double AsDouble() const;
    std::string AsString() const;    // date-times as "dd.mm.yyyy hh:nn:ss" (the date alone at midnight)
    TDateTime AsDateTime() const;

    // Same type and value (a string compares by bytes).
    bool operator==(const TVariant &other) const = default;

private:
    TVarType type_ = TVarType::Empty;
    std::int64_t int_ = 0;   // Boolean, Integer, Int64
    double double_ = 0;      // Double, DateTime
    std::string text_;       // String
};

// Locale-free number conversions shared with the variant.
std::string FloatToStr(double v);       // shortest text that reads back to v, "." as separator
bool TryStrToInt64(const std::string &s, std::int64_t &out);  // decimal, or hex with "$"/"0x"
bool TryStrToFloat(const std::string &s, double &out);        // "." or "," as separator
std::string DateTimeToStr(TDateTime v);

}  // namespace platform
