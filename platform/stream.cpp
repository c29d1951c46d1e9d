/*
 * Builds TStream's helpers only on the virtual Read, Write and Seek. TMemoryStream is implemented
 * over a byte vector with a position of its own, and ReadFrom and SeekIn hold the position rules
 * for streams in memory.
 */
#include "platform/stream.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::int64_t TStream::Position() { return Seek(0, soCurrent); }

std::int64_t TStream::Size() {
    // Remembers the position, seeks to the end to learn the size and seeks back, so callers keep
    // their place.
    const std::int64_t pos = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::ReadBuffer(void *buffer, std::int64_t count) {
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(msg::SReadError);
}

void TStream::WriteBuffer(const void *buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(msg::SWriteError);
}

std::int64_t TStream::CopyFrom(TStream &source, std::int64_t count) {
    // A count of 0 rewinds the source and takes its full size. Example: 150000 bytes go as blocks
    // of 61440, 61440 and 27120. A source that runs short raises EReadError after the earlier
    // blocks were already written.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const std::int64_t total = count;
    // Sized to the smaller of count and MaxBufSize, so a short copy allocates only what it needs.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, MaxBufSize)));
    while (count > 0) {
        const std::int64_t n = std::min(count, MaxBufSize);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

std::string TStream::ReadRest() {
    // Clamped at 0 because SeekIn lets the position pass the end; the string is then trimmed to
    // what Read really returned.
    const std::int64_t rest = std::max<std::int64_t>(0, Size() - Position());
    std::string bytes(static_cast<std::size_t>(rest), '\0');
    bytes.resize(static_cast<std::size_t>(Read(bytes.data(), rest)));
    return bytes;
}

std::int64_t TStream::ReadFrom(const void *bytes, std::int64_t size, std::int64_t &position, void *buffer, std::int64_t count) {
    if (count <= 0 || position < 0 || position >= size)
        return 0;
    const std::int64_t n = std::min(count, size - position);
    std::memcpy(buffer, static_cast<const char *>(bytes) + position, static_cast<std::size_t>(n));
    position += n;
    return n;
}

// No range check here: the position may go negative or past the end. There ReadFrom reads nothing,
// and TMemoryStream::Write refuses a negative position but fills a gap past the end with zeros.
std::int64_t TStream::SeekIn(std::int64_t &position, std::int64_t offset, TSeekOrigin origin, std::int64_t size) {
    switch (origin) {
    case soBeginning: position = offset; break;
    case soCurrent: position += offset; break;
    case soEnd: position = size + offset; break;
    }
    return position;
}

std::int64_t TMemoryStream::Read(void *buffer, std::int64_t count) { return ReadFrom(data_.data(), Size(), position_, buffer, count); }

std::int64_t TMemoryStream::Write(const void *buffer, std::int64_t count) {
    if (count <= 0 || position_ < 0)
        return 0;
    const std::int64_t end = position_ + count;
    if (end > Size())
        data_.resize(static_cast<std::size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) { return SeekIn(position_, offset, origin, Size()); }

void TMemoryStream::SetSize(std::int64_t newSize) {
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, newSize)));
    // Shrinking pulls the position back to the new end.
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() {
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream &source) {
    source.SetPosition(0);
    const std::int64_t size = source.Size();
    SetSize(size);
    position_ = 0;
    if (size > 0)
        source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::SaveToStream(TStream &dest) { dest.WriteBuffer(data_.data(), Size()); }

}  // namespace platform
