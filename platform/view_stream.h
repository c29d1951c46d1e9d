#pragma once

#include "platform/stream.h"

#include <string_view>

namespace platform {

// A read-only stream over bytes its caller keeps (a file read once and handed to several readers,
// a prefix of it): no copy. Writes move nothing.
class TViewStream : public TStream {
public:
    explicit TViewStream(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void SetSize(std::int64_t) override {}

private:
    std::string_view bytes_;
    std::int64_t position_ = 0;
};

}  // namespace platform
