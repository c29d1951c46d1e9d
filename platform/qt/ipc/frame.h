#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The bytes one message takes on the local socket between the explorer and the render server.
// Both programs use this one framing:
//   magic    u32 LE  "LKR1"
//   length   u32 LE  bytes that follow this 8-byte header
//   idLength u32 LE  bytes of the ID
//   id       UTF-8
//   values   the named-value set (its own entry format), to the end of the frame
// A request never exceeds MaxFrameBytes, a reply never MaxReplyFrameBytes (a reply may carry a
// document's words or outline), so a reader can refuse a frame from its header alone, before it
// allocates anything.
namespace platform::ipc {

inline constexpr std::uint32_t FrameMagic = 0x31524B4C;  // "LKR1" in file order
inline constexpr std::size_t FrameHeaderBytes = 8;
inline constexpr std::size_t MaxFrameBytes = std::size_t{1} << 20;
inline constexpr std::size_t MaxReplyFrameBytes = std::size_t{24} << 20;

struct Frame {
    std::string id;
    std::vector<std::uint8_t> values;
    bool operator==(const Frame &) const = default;
};

// The frame's bytes. Raises platform::EArgumentError when they would pass cap.
std::vector<std::uint8_t> EncodeFrame(const Frame &frame, std::size_t cap = MaxFrameBytes);

// Exactly one whole frame, or nothing when the bytes are not one: wrong magic, a length that
// does not match the bytes, an ID longer than the frame, a frame above the cap.
std::optional<Frame> DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t cap = MaxFrameBytes);

// Collects one frame from bytes that arrive in pieces. The header is checked as soon as it is
// complete, so an oversized or foreign frame is refused after 8 bytes.
class FrameReader {
public:
    enum class Status { NeedMore, Complete, Malformed };

    explicit FrameReader(std::size_t cap = MaxFrameBytes) : cap_(cap) {}

    // Adds bytes; once Complete or Malformed, further bytes make it Malformed (one frame per
    // exchange: anything after the frame is a fault of the sender).
    Status Feed(std::span<const std::uint8_t> bytes);
    Status status() const { return status_; }
    // The frame once Complete.
    const Frame &frame() const { return frame_; }

private:
    std::size_t cap_;
    Status status_ = Status::NeedMore;
    std::vector<std::uint8_t> buffer_;
    std::size_t expected_ = 0;  // whole frame size once the header is known
    Frame frame_;
};

}  // namespace platform::ipc
