#pragma once

#include "platform/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text helpers every part of the program uses, on UTF-8 strings. Case-insensitive work goes
// through the one case mapping of platform/case_fold.h. Positions are 1-based byte positions, as
// the callers count them; lengths shown to people count characters.
namespace foundation {

// Hashes.
// The ELF (PJW) hash of the bytes of s (always below 2^28); callers write it in decimal.
std::uint32_t ElfHash(std::string_view s);
// ElfHash of a new GUID without its braces: a random number for unique scratch names.
std::uint32_t NewGuidHash();

// Text.
// Turns a short HTML text into plain text: line-break pairs halved, <br>, <b>, </b>, &quot; and
// &lt; dropped, &amp; and &nbsp; decoded, other tags cut, the ends trimmed.
void StripHtml(std::string &s);
// s when it has at most maxLen characters, else its first maxLen-2 characters and "..".
std::string ShortenString(const std::string &s, int maxLen);
// Position of the first subStr in s at or after offset (case-sensitive); 0 when none.
int PosEx(std::string_view subStr, std::string_view s, int offset = 1);
// Splits text at separator (see the definition for the rules of empty parts, maxCount and padTo).
void Explode(std::string_view separator, std::string_view text, int maxCount, std::vector<std::string> &parts,
             int padTo = 0);
// Replaces every find in s by replace, ignoring case; an empty find leaves s unchanged.
void ReplaceAllText(std::string &s, std::string_view find, std::string_view replace);
std::string FastReplaceText(std::string_view s, std::string_view find, std::string_view replace);
// Every run of two or more blanks (character 32) becomes one blank.
std::string CollapseBlanks(std::string_view s);

// Escape codec for values kept in name=value lines: character 0 as "%0", LF as "%n", CR as "%c",
// "%" as "%%".
std::string EscapeValue(std::string_view s);
// The reverse; a "%" at the very end is dropped, any other "%x" pair is kept as it is.
std::string UnescapeValue(std::string_view s);

// Time.
// Seconds from a to b, with fractions; exactly 0 when SameTimeStamp(a, b).
double DiffSeconds(platform::TDateTime a, platform::TDateTime b);
// The two time stamps lie less than one millisecond apart.
bool SameTimeStamp(platform::TDateTime a, platform::TDateTime b);

}  // namespace foundation
