#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The thin string helpers of the PDF library. Text here is bytes; nothing depends on the locale.
namespace pdf {

// 1-based position of the first occurrence of part in text, 0 when absent.
int TextPos(std::string_view part, std::string_view text);
// Blanks and control bytes (0..32) removed at both ends.
std::string TrimText(std::string_view text);
// Substring by 1-based start and count, clipped to the text.
std::string CopyText(std::string_view text, std::int64_t start, std::int64_t count);
// Decimal text with an optional sign, or "$" and hexadecimal digits; the default for anything else
// (also on overflow).
std::int64_t StrToInt64Default(std::string_view text, std::int64_t def);
std::int32_t StrToIntDefault(std::string_view text, std::int32_t def);
// Decimal text to a double; "." is the separator. Raises platform::EConvertError on bad text.
double TextToFloat(std::string_view text);
std::string IntToText(std::int64_t value);
// Upper-case hexadecimal with at least `digits` digits.
std::string IntToHexText(std::uint64_t value, int digits);
// a..z upper-cased, every other byte unchanged.
std::string UpperText(std::string_view text);

enum ReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string ReplaceText(std::string_view text, std::string_view oldPart, std::string_view newPart,
                        unsigned flags);

// Byte comparison (<0, 0, >0); the no-case form folds a..z only, so sorting and Find agree.
int CompareTextCase(std::string_view a, std::string_view b);
int CompareTextNoCase(std::string_view a, std::string_view b);

}  // namespace pdf
