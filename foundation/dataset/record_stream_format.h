#pragma once

#include <cstdint>
#include <memory>

#include "foundation/dataset/data_set_types.h"
#include "platform/stream.h"

namespace foundation {

class TVirtualDataSet;
class TXReader;
class TXWriter;

// How a dataset writes all its records into a stream and reads records back.
class TCustomStreamFormat {
public:
    virtual ~TCustomStreamFormat() = default;

    // The stream of the running SaveToStream or LoadFromStream (set by the dataset for one call).
    platform::TStream *TargetStream = nullptr;
    int BufferSize() const { return bufferSize_; }

    virtual void SetBufferSize(int value) = 0;
    virtual void BeginSave(TVirtualDataSet &dataSet) = 0;
    virtual void SaveRecords(TVirtualDataSet &dataSet) = 0;
    virtual void EndSave(TVirtualDataSet &dataSet) = 0;
    virtual void BeginLoad(TVirtualDataSet &dataSet) = 0;
    virtual int ReadRecords(TVirtualDataSet &dataSet) = 0;
    virtual void RestorePosition(TVirtualDataSet &dataSet) = 0;
    virtual void EndLoad(TVirtualDataSet &dataSet) = 0;

protected:
    platform::TStream &workStream();
    int bufferSize_ = 0;
};

// The record stream: "TPF0", then a list of records, each a list of the integer 0 and per field
// a null flag and, when not null, the value. No count, names or types: the reader must have the
// same fields in the same order.
class TBinaryStreamFormat : public TCustomStreamFormat {
public:
    TBinaryStreamFormat();
    ~TBinaryStreamFormat() override;

    // Values below 16384 become 16384.
    void SetBufferSize(int value) override;
    void BeginSave(TVirtualDataSet &dataSet) override;
    void SaveRecords(TVirtualDataSet &dataSet) override;
    void EndSave(TVirtualDataSet &dataSet) override;
    void BeginLoad(TVirtualDataSet &dataSet) override;
    int ReadRecords(TVirtualDataSet &dataSet) override;
    void RestorePosition(TVirtualDataSet &dataSet) override;
    void EndLoad(TVirtualDataSet &dataSet) override;

    // Return to the record current before a load instead of the first one.
    bool KeepPosition = false;

private:
    std::unique_ptr<TXWriter> writer_;
    std::unique_ptr<TXReader> reader_;
    TBookmark bookmark_;
    std::int64_t streamSize_ = 0;
    // Whether this call disabled the controls: it enables exactly what it disabled.
    bool controlsDisabled_ = false;
};

}  // namespace foundation
