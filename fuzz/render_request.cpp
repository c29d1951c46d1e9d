#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "platform/qt/ipc/frame.h"

#include <cstddef>
#include <cstdint>

// What the render server reads from any local process of its user: a frame, the named values
// inside it, and the request they make. The first byte splits the input into the pieces the
// frame reader gets, as a socket would deliver them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0];
    std::span<const std::uint8_t> bytes(data + 1, size - 1);

    platform::ipc::FrameReader reader;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    const auto whole = platform::ipc::DecodeFrame(bytes);
    if ((reader.status() == platform::ipc::FrameReader::Status::Complete) != whole.has_value())
        __builtin_trap();
    if (!whole)
        return 0;
    if (!(reader.frame() == *whole) || platform::ipc::EncodeFrame(*whole).size() != bytes.size())
        __builtin_trap();

    try {
        const auto message = foundation::TMessageData::FromFrame(*whole);
        const auto request = foundation::RenderRequest::Read(message.Data);
        (void)foundation::RenderRequest::Read(request.Write());
    } catch (const foundation::EStreamStorageError &) {
    }
    return 0;
}
