/*
 * Saves a dataset's records to a stream and loads them back in a binary list format: a signature,
 * then an outer list holding one list per record. Saving runs BeginSave, SaveRecords, EndSave;
 * loading runs BeginLoad, ReadRecords, EndLoad. Each Begin call creates the writer or reader the
 * middle call uses, and each End call releases it and re-enables controls. When the dataset's
 * provider is locked, records load into a temporary dataset with the same structure and are then
 * handed to the provider.
 */
#include "foundation/dataset/record_stream_format.h"

#include <algorithm>

#include "foundation/dataset/filer.h"
#include "foundation/dataset/record_store.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace foundation {

namespace {

constexpr int kMinBufferSize = 16384;

void writeValue(TXWriter &writer, const TField &field) {
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return writer.WriteInteger(field.AsInteger());
    case ftBoolean: return writer.WriteBoolean(field.AsBoolean());
    // Largeint values are written as doubles, as are date-times and currency.
    case ftFloat:
    case ftLargeint: return writer.WriteFloat(field.AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime: return writer.WriteFloat(field.AsDateTime());
    case ftCurrency:
    case ftBCD: return writer.WriteFloat(field.AsCurrency());
    default: return writer.WriteString(field.AsString());
    }
}

void readValue(TXReader &reader, TField &field) {
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: return field.SetAsInteger(reader.ReadInteger());
    case ftBoolean: return field.SetAsBoolean(reader.ReadBoolean());
    case ftFloat:
    case ftLargeint: return field.SetAsFloat(reader.ReadFloat());
    case ftCurrency:
    // Currency comes back scaled by 10000 and rounded: 12.34 becomes 123400.
    case ftBCD: return field.SetAsCurrencyScaled(platform::RoundToInt<std::int64_t>(reader.ReadFloat() * 10000.0));
    case ftDate:
    case ftTime:
    case ftDateTime: {
        const double value = reader.ReadFloat();
        // A stored 0 reads back as a null field.
        return value == 0 ? field.Clear() : field.SetAsFloat(value);
    }
    default: return field.SetText(reader.ReadString());
    }
}

// The fewest bytes a record takes in the stream: list begin, the integer 0, one null flag per
// field, list end.
std::int64_t minimumRecordBytes(const TVirtualDataSet &dataSet) { return 4 + dataSet.FieldCount(); }

}  // namespace

platform::TStream &TCustomStreamFormat::workStream() {
    // Raises dataset-closed when no target stream is set.
    if (!TargetStream)
        DatabaseError(msg::SDataSetClosed);
    return *TargetStream;
}

TBinaryStreamFormat::TBinaryStreamFormat() { bufferSize_ = kMinBufferSize; }

TBinaryStreamFormat::~TBinaryStreamFormat() = default;

// Sizes below 16384 are raised to it.
void TBinaryStreamFormat::SetBufferSize(int value) { bufferSize_ = std::max(value, kMinBufferSize); }

void TBinaryStreamFormat::BeginSave(TVirtualDataSet &dataSet) {
    // Controls stay disabled until EndSave, which must follow even when saving fails.
    dataSet.DisableControls();
    controlsDisabled_ = true;
    platform::TStream &stream = workStream();
    // The stream is emptied before writing, so a save replaces its earlier content.
    stream.SetSize(0);
    stream.SetPosition(0);
    writer_ = std::make_unique<TXWriter>(stream, bufferSize_);
    writer_->WriteSignature();
}

void TBinaryStreamFormat::SaveRecords(TVirtualDataSet &dataSet) {
    writer_->WriteListStart();
    // Walks from the first record to Eof, leaving the cursor at the end.
    dataSet.First();
    while (!dataSet.Eof()) {
        writer_->WriteListStart();
        // Each record list starts with the integer 0, then holds a null flag per field and a value
        // only for non-null fields.
        writer_->WriteInteger(0);
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            const TField &field = dataSet.Fields(i);
            const bool null = field.IsNull();
            writer_->WriteBoolean(null);
            if (!null)
                writeValue(*writer_, field);
        }
        writer_->WriteListStop();
        dataSet.Next();
    }
    writer_->WriteListStop();
}

void TBinaryStreamFormat::EndSave(TVirtualDataSet &dataSet) {
    // Taking the writer and the flag first means both are released once, even if FlushData throws.
    std::unique_ptr<TXWriter> writer = std::move(writer_);
    const bool enable = std::exchange(controlsDisabled_, false);
    const platform::ScopeExit reenable([&] {
        if (enable)
            dataSet.EnableControls();
    });
    if (writer)
        writer->FlushData();
}

void TBinaryStreamFormat::BeginLoad(TVirtualDataSet &dataSet) {
    const bool locked = dataSet.IsProviderLocked();
    // A locked provider keeps its controls state and cursor; the records then go to a separate
    // dataset.
    if (!locked) {
        dataSet.DisableControls();
        controlsDisabled_ = true;
    }
    bookmark_.clear();
    if (KeepPosition && dataSet.Active() && dataSet.RecordCount() > 0 && !locked)
        bookmark_ = dataSet.GetBookmark();
    platform::TStream &stream = workStream();
    stream.SetPosition(0);
    streamSize_ = stream.Size();
    reader_ = std::make_unique<TXReader>(stream, bufferSize_);
    // An empty stream has no signature, and ReadRecords then returns 0.
    if (streamSize_ > 0)
        reader_->ReadSignature();
}

int TBinaryStreamFormat::ReadRecords(TVirtualDataSet &dataSet) {
    if (streamSize_ == 0 || !reader_)
        return 0;
    if (dataSet.DataSize() > 0) {
        // Presets the record list from the stream size, but never beyond what the bytes left
        // could hold: a hostile stream must not reserve memory it does not fill.
        const std::int64_t n = std::min<std::int64_t>(streamSize_ / dataSet.DataSize(),
                                                      streamSize_ / minimumRecordBytes(dataSet));
        // Example: 1 048 576 bytes, DataSize 200 and 10 fields give n = min(5242, 74898) = 5242
        // and capacity = RecordCount + 5242 + 104. The list only grows, and is capped at
        // MaxListSize.
        const std::int64_t capacity = dataSet.RecordCount() + n + n / 50;
        if (capacity > dataSet.Provider().Capacity())
            dataSet.Provider().SetCapacity(static_cast<int>(std::min<std::int64_t>(capacity, MaxListSize)));
    }
    const bool locked = dataSet.IsProviderLocked();
    std::unique_ptr<TVirtualDataSet> loaded;
    if (locked) {
        loaded = std::make_unique<TVirtualDataSet>();
        loaded->CopyStructure(&dataSet);
        loaded->Open();
    }
    TVirtualDataSet &target = locked ? *loaded : dataSet;
    // Only fields that both datasets have are read.
    const int fieldCount = std::min(dataSet.FieldCount(), target.FieldCount());
    int count = 0;
    // LoadingRecords lets read-only fields accept values.
    target.LoadingRecords = true;
    try {
        reader_->ReadListStart();
        while (!reader_->IsListEnd()) {
            ++count;
            target.Append();
            reader_->ReadListStart();
            // Each group inside a record list is an integer followed by fieldCount values, all
            // written into the same appended record.
            do {
                reader_->ReadInteger();
                for (int i = 0; i < fieldCount; ++i) {
                    TField &field = target.Fields(i);
                    if (reader_->ReadBoolean())
                        field.Clear();
                    else
                        readValue(*reader_, field);
                }
            } while (!reader_->IsListEnd());
            reader_->ReadListStop();
            target.Post();
        }
        reader_->ReadListStop();
    } catch (...) {
        // The half-read record is dropped; the records posted before it stay.
        target.Cancel();
        target.LoadingRecords = false;
        throw;
    }
    target.LoadingRecords = false;
    // The temporary dataset's records go to the locked provider before that dataset is destroyed.
    if (locked)
        dataSet.Provider().ReceiveLoaded(*loaded);
    return count;
}

void TBinaryStreamFormat::RestorePosition(TVirtualDataSet &dataSet) {
    if (dataSet.IsProviderLocked())
        return;
    // Falls back to the first record when the saved record is gone.
    if (!bookmark_.empty() && dataSet.BookmarkValid(bookmark_))
        dataSet.GotoBookmark(bookmark_);
    else
        dataSet.First();
    bookmark_.clear();
}

void TBinaryStreamFormat::EndLoad(TVirtualDataSet &dataSet) {
    // The reader is released before anything that can throw.
    reader_.reset();
    const bool enable = std::exchange(controlsDisabled_, false);
    if (dataSet.IsProviderLocked() || !dataSet.Active()) {
        if (enable)
            dataSet.EnableControls();
        return;
    }
    // Controls are re-enabled whether restoring succeeds or throws.
    try {
        RestorePosition(dataSet);
    } catch (...) {
        if (enable)
            dataSet.EnableControls();
        throw;
    }
    if (enable)
        dataSet.EnableControls();
    dataSet.First();
}

}  // namespace foundation
