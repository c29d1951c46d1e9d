#pragma once

#include <cstdint>
#include <string>

#include "foundation/dataset/data_set_types.h"
#include "platform/stream.h"

namespace foundation {

class TField;
class TVirtualDataSet;

// A stream over a blob field's value in the active record: writes go into the record buffer's
// string slot, reads come from it (or from the stored record when no buffer is at hand).
class TMemBlobStream : public platform::TStream {
public:
    TMemBlobStream(TField &field, TBlobStreamMode mode);
    // Tells the controls about a written value.
    ~TMemBlobStream() override;

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    // Positions before the start are refused; positions past the end are allowed (a write
    // there fills the gap with zeros).
    std::int64_t Seek(std::int64_t offset, platform::TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(value().size()); }
    void SetSize(std::int64_t newSize) override;

private:
    std::string value();

    TField &field_;
    TVirtualDataSet &dataSet_;
    std::string *slot_ = nullptr;  // the buffer's string slot when cached
    TBlobStreamMode mode_;
    bool opened_ = false;
    bool modified_ = false;
    std::int64_t position_ = 0;
};

}  // namespace foundation
