#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/stream.h"

namespace testsupport {

// A stream in memory that counts the bytes read from it: what a reader took of a file.
class CountingStream final : public platform::TMemoryStream {
public:
    explicit CountingStream(std::string bytes) : TMemoryStream(std::move(bytes)) {}
    std::int64_t Read(void *buffer, std::int64_t count) override {
        const std::int64_t got = TMemoryStream::Read(buffer, count);
        read += got;
        return got;
    }
    std::int64_t read = 0;
};

}  // namespace testsupport
