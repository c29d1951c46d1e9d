#pragma once

#include <string>
#include <string_view>

namespace platform {
class TStream;
}

namespace pdf {

// Decodes ASCII85 up to the end marker "~>" (or the end of the text when the marker is missing);
// white space and bytes outside "!".."u" are dropped, "z" stands for four zero bytes.
std::string ASCII85DecodeText(std::string_view text);
// Encodes: "z" for a group of four zero bytes, n + 1 characters for a last group of n bytes,
// CR LF whenever a line passes 70 characters, "~>" at the end without a line break.
std::string ASCII85EncodeText(std::string_view data);
// The same for the whole of a stream (from its start), written to target.
void ASCII85EncodeStream(platform::TStream &source, platform::TStream &target);

}  // namespace pdf
