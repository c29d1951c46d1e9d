/*
 * Packs a type name and a record stream into the fixed-size drag block, reads them back, and trims
 * a record stream so that it fits the payload area. The name is stored from byte 0 and the payload
 * from byte 21, following the header's constants.
 */
#include "ui/tree/drag_block.h"

#include "foundation/dataset/filer.h"

#include <algorithm>
#include <cstring>

namespace ui {

QByteArray PackDragBlock(std::string_view name, platform::TStream &stream) {
    QByteArray block(static_cast<qsizetype>(kDragBlockSize), '\0');
    // A longer name or payload is cut without notice; shorter ones leave the remaining bytes zero.
    std::memcpy(block.data(), name.data(), std::min(name.size(), kDragBlockNameSize));
    // Rewinding makes the whole stream count, whatever its current position.
    stream.SetPosition(0);
    const std::string payload = stream.ReadRest();
    std::memcpy(block.data() + kDragBlockNameSize, payload.data(), std::min(payload.size(), kDragBlockPayloadSize));
    return block;
}

bool UnpackDragBlock(const QByteArray &block, platform::TStream *stream, std::string &name) {
    name.clear();
    if (static_cast<std::size_t>(block.size()) != kDragBlockSize)
        return false;
    std::string_view raw(block.constData(), kDragBlockNameSize);
    // Bytes up to ' ' include NUL, so both the padding and blanks are trimmed from the two ends.
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= ' ')
        raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= ' ')
        raw.remove_suffix(1);
    name = std::string(raw);
    if (stream) {
        stream->SetSize(0);
        // All payload bytes are written, trailing NUL padding included; a reader stops at the
        // stream's own list end.
        stream->WriteBuffer(block.constData() + kDragBlockNameSize, static_cast<std::int64_t>(kDragBlockPayloadSize));
        stream->SetPosition(0);
    }
    return true;
}

void FitRecordStream(platform::TMemoryStream &stream, std::size_t maxBytes) {
    if (static_cast<std::size_t>(stream.Size()) <= maxBytes)
        return;
    std::int64_t end = 0;  // behind the last record that fits with the closing byte
    try {
        stream.SetPosition(0);
        foundation::TXReader reader(stream, 16384);
        reader.ReadSignature();
        reader.ReadListStart();
        end = reader.Position();
        while (!reader.IsListEnd()) {
            reader.SkipOneValue();
            // The +1 keeps room for the closing list-end byte. With maxBytes 64001, a record
            // ending at 64000 fits and one ending at 64001 does not.
            if (static_cast<std::size_t>(reader.Position()) + 1 > maxBytes)
                break;
            end = reader.Position();
        }
    } catch (const std::exception &) {
        // A read error happens before anything is cut, so a stream that is not a record stream is
        // left as it was.
        return;
    }
    // The stream is cut behind the last record that fits and closed with a zero list-end byte.
    stream.SetSize(end);
    stream.SetPosition(end);
    const char listEnd = 0;
    stream.WriteBuffer(&listEnd, 1);
    stream.SetPosition(0);
}

}  // namespace ui
