/*
 * Gives stream access to one blob field's value in a TVirtualDataSet's current record. The
 * constructor binds the stream to the record buffer's string slot when writing, or when reading
 * from the active buffer. Without a slot, reads come from the provider's stored record and writes
 * do nothing. Read, Write, Seek and SetSize share one position, and any change marks the stream so
 * that its destructor reports a field change to the dataset.
 */
#include "foundation/dataset/mem_blob_stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/dataset/record_store.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/exceptions.h"

namespace foundation {

namespace {

// Raises field-not-found when the field's dataset is not a TVirtualDataSet or the field is not a
// blob, because the stream indexes the buffer's string slots by the field's blob index.
TVirtualDataSet &virtualDataSetOf(TField &field) {
    auto *ds = dynamic_cast<TVirtualDataSet *>(field.DataSet());
    if (!ds || !field.IsBlob())
        DatabaseErrorFmt(msg::SFieldNotFound, field.FieldName());
    return *ds;
}

}  // namespace

TMemBlobStream::TMemBlobStream(TField &field, TBlobStreamMode mode)
    : field_(field), dataSet_(virtualDataSetOf(field)), mode_(mode) {
    TVirtualDataSet::TRecBufView view;
    // Without an active record buffer the stream stays unopened and has no slot: reads fall back
    // to the stored record and writes return 0.
    if (!dataSet_.GetActiveRecBuf(view))
        return;
    const bool cached = mode != bmRead || view.Buffer == dataSet_.ActiveRecordBuffer();
    if (mode != bmRead) {
        // Read-only fields still accept values while the dataset is loading records.
        if (!dataSet_.LoadingRecords && field.ReadOnly)
            DatabaseErrorFmt(msg::SFieldReadOnly, field.DisplayName());
        if (dataSet_.State() != dsEdit && dataSet_.State() != dsInsert)
            DatabaseError(msg::SNotEditing);
    }
    if (cached)
        slot_ = &view.Slots[field.blobIndex_];
    opened_ = true;
    // bmWrite starts from an empty value and counts as a change even if nothing is written
    // afterwards.
    if (mode == bmWrite && slot_) {
        slot_->clear();
        modified_ = true;
    }
}

TMemBlobStream::~TMemBlobStream() {
    if (!modified_)
        return;
    try {
        dataSet_.DataEvent(deFieldChange, {&field_, 0});
    } catch (...) {
        // A bound control failing to show the new value must not stop the stream's release.
    }
}

std::string TMemBlobStream::value() {
    if (slot_)
        return *slot_;
    return dataSet_.Provider().ReadStoredString(field_);
}

std::int64_t TMemBlobStream::Read(void *buffer, std::int64_t count) {
    // value() returns a copy, so each call copies the whole value. With size 10, position 8 and
    // count 5, 2 bytes are read.
    const std::string v = value();
    const auto size = static_cast<std::int64_t>(v.size());
    if (count <= 0 || position_ >= size)
        return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, v.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemBlobStream::Write(const void *buffer, std::int64_t count) {
    if (!opened_ || !slot_ || mode_ == bmRead || count <= 0)
        return 0;
    if (dataSet_.State() == dsFilter)
        DatabaseError(msg::SNotEditing);
    // A position past the end leaves a gap: slot size 3, position 5 and count 2 resize the slot to
    // 7, with bytes 3 and 4 zero.
    const auto end = static_cast<std::size_t>(position_ + count);
    if (slot_->size() < end)
        slot_->resize(end, '\0');
    std::memcpy(slot_->data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    modified_ = true;
    return count;
}

std::int64_t TMemBlobStream::Seek(std::int64_t offset, platform::TSeekOrigin origin) {
    const std::int64_t base = origin == platform::soBeginning ? 0 : origin == platform::soCurrent ? position_ : Size();
    const std::int64_t target = base + offset;
    if (target < 0)
        throw platform::EStreamError("Ungültige Stream-Position " + std::to_string(target));
    position_ = target;
    return position_;
}

void TMemBlobStream::SetSize(std::int64_t newSize) {
    if (!opened_ || !slot_ || mode_ == bmRead || newSize < 0)
        return;
    slot_->resize(static_cast<std::size_t>(newSize), '\0');
    modified_ = true;
}

}  // namespace foundation
