#include "platform/qt/ipc/frame.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

namespace {

using namespace platform::ipc;
using Bytes = std::vector<std::uint8_t>;

Bytes u32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(IpcFrame, HasItsExactBytesAndDecodesBack) {
    const Frame frame{"id", {0xAA, 0xBB, 0xCC}};
    const Bytes bytes = EncodeFrame(frame);
    EXPECT_EQ(bytes, concat({{'L', 'K', 'R', '1'}, u32(9), u32(2), {'i', 'd', 0xAA, 0xBB, 0xCC}}));
    EXPECT_EQ(DecodeFrame(bytes), frame);
    const Frame empty;
    EXPECT_EQ(DecodeFrame(EncodeFrame(empty)), empty);
}

TEST(IpcFrame, AFrameAboveTheCapIsNeitherWrittenNorRead) {
    Frame big;
    big.values.assign(MaxFrameBytes - FrameHeaderBytes - 4, 0);
    EXPECT_EQ(EncodeFrame(big).size(), MaxFrameBytes);  // exactly the cap is fine
    big.values.push_back(0);
    EXPECT_THROW(EncodeFrame(big), platform::EArgumentError);
}

TEST(IpcFrame, MalformedBytesAreNoFrame) {
    const Bytes good = EncodeFrame({"ab", {1, 2}});
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0);
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header only in part", Bytes(good.begin(), good.begin() + 5)},
        {"wrong magic", wrongMagic},
        {"truncated", truncated},
        {"trailing byte", trailing},
        {"length below the ID length field", concat({{'L', 'K', 'R', '1'}, u32(3), {0, 0, 0}})},
        {"huge length", concat({{'L', 'K', 'R', '1'}, u32(0xFFFFFFFF), u32(0)})},
        {"length one above the cap", concat({{'L', 'K', 'R', '1'}, u32(MaxFrameBytes - FrameHeaderBytes + 1), u32(0)})},
        {"ID longer than the frame", concat({{'L', 'K', 'R', '1'}, u32(6), u32(3), {'a', 'b'}})},
        {"huge ID length", concat({{'L', 'K', 'R', '1'}, u32(4), u32(0xFFFFFFFF)})},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(DecodeFrame(c.bytes).has_value()) << c.name;
}

TEST(IpcFrame, ReaderCollectsAFrameByteByByteAndRefusesAfterTheHeader) {
    const Frame frame{"x", {1, 2, 3, 4}};
    const Bytes bytes = EncodeFrame(frame);
    FrameReader reader;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        ASSERT_EQ(reader.Feed({&bytes[i], 1}), FrameReader::Status::NeedMore) << i;
    EXPECT_EQ(reader.Feed({&bytes.back(), 1}), FrameReader::Status::Complete);
    EXPECT_EQ(reader.frame(), frame);
    EXPECT_EQ(reader.Feed(Bytes{0}), FrameReader::Status::Malformed) << "bytes after the frame";

    FrameReader oversized;
    const Bytes header = concat({{'L', 'K', 'R', '1'}, u32(0x7FFFFFFF)});
    EXPECT_EQ(oversized.Feed(header), FrameReader::Status::Malformed);

    FrameReader twoAtOnce;
    EXPECT_EQ(twoAtOnce.Feed(concat({bytes, bytes})), FrameReader::Status::Malformed);
}

}  // namespace
