#include "platform/view_stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::int64_t TViewStream::Read(void *buffer, std::int64_t count) {
    const std::int64_t size = Size();
    if (count <= 0 || position_ < 0 || position_ >= size)
        return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TViewStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = Size() + offset; break;
    }
    return position_;
}

}  // namespace platform
