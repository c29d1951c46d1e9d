#include "platform/qt/ipc/frame.h"

#include "platform/exceptions.h"

namespace platform::ipc {

namespace {

void putU32(std::vector<std::uint8_t> &out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t getU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

// The size of the whole frame the header announces, or nothing for a header no frame of ours has.
std::optional<std::size_t> frameSizeFromHeader(std::span<const std::uint8_t> header, std::size_t cap) {
    if (getU32(header, 0) != FrameMagic)
        return std::nullopt;
    const std::size_t body = getU32(header, 4);
    if (body < 4 || body > cap - FrameHeaderBytes)
        return std::nullopt;
    return FrameHeaderBytes + body;
}

}  // namespace

std::vector<std::uint8_t> EncodeFrame(const Frame &frame, std::size_t cap) {
    const std::size_t body = 4 + frame.id.size() + frame.values.size();
    if (frame.id.size() > cap || frame.values.size() > cap || body > cap - FrameHeaderBytes)
        throw EArgumentError("frame too large");
    std::vector<std::uint8_t> out;
    out.reserve(FrameHeaderBytes + body);
    putU32(out, FrameMagic);
    putU32(out, static_cast<std::uint32_t>(body));
    putU32(out, static_cast<std::uint32_t>(frame.id.size()));
    out.insert(out.end(), frame.id.begin(), frame.id.end());
    out.insert(out.end(), frame.values.begin(), frame.values.end());
    return out;
}

std::optional<Frame> DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t cap) {
    if (bytes.size() < FrameHeaderBytes)
        return std::nullopt;
    const auto size = frameSizeFromHeader(bytes.first(FrameHeaderBytes), cap);
    if (!size || *size != bytes.size())
        return std::nullopt;
    const std::size_t idLength = getU32(bytes, 8);
    if (idLength > bytes.size() - 12)
        return std::nullopt;
    const auto id = bytes.subspan(12, idLength);
    const auto values = bytes.subspan(12 + idLength);
    return Frame{std::string(id.begin(), id.end()), std::vector<std::uint8_t>(values.begin(), values.end())};
}

FrameReader::Status FrameReader::Feed(std::span<const std::uint8_t> bytes) {
    if (status_ != Status::NeedMore)
        return status_ = bytes.empty() ? status_ : Status::Malformed;
    // Never hold more than the frame still needs: the rest would be a fault anyway.
    const std::size_t limit = expected_ ? expected_ : FrameHeaderBytes;
    const std::size_t take = std::min(bytes.size(), limit - buffer_.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (!expected_ && buffer_.size() == FrameHeaderBytes) {
        const auto size = frameSizeFromHeader(buffer_, cap_);
        if (!size)
            return status_ = Status::Malformed;
        expected_ = *size;
        buffer_.reserve(expected_);
        return Feed(bytes);
    }
    if (expected_ && buffer_.size() == expected_) {
        auto frame = DecodeFrame(buffer_, cap_);
        buffer_.clear();
        buffer_.shrink_to_fit();
        if (!frame || !bytes.empty())
            return status_ = Status::Malformed;
        frame_ = std::move(*frame);
        return status_ = Status::Complete;
    }
    return status_;
}

}  // namespace platform::ipc
