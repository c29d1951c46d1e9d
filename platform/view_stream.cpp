/*
 * Serves reads and seeks from the borrowed bytes through the stream's shared ReadFrom and SeekIn
 * helpers, moving position_.
 */
#include "platform/view_stream.h"

namespace platform {

std::int64_t TViewStream::Read(void *buffer, std::int64_t count) { return ReadFrom(bytes_.data(), Size(), position_, buffer, count); }

std::int64_t TViewStream::Seek(std::int64_t offset, TSeekOrigin origin) { return SeekIn(position_, offset, origin, Size()); }

}  // namespace platform
