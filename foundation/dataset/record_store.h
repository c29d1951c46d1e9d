#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dataset/data_set.h"
#include "foundation/dataset/fast_list.h"
#include "platform/exceptions.h"

namespace foundation {

class TVirtualDataSet;
class TField;

class EBookMarkOutOfList : public platform::Exception {
    using platform::Exception::Exception;
};

namespace msg {
inline constexpr const char *SBookmarkOutOfList = "Bookmark out of List";
inline constexpr const char *SCannotSetRecordCount = "TCustomPacketProvider can'not SetRecordCount";
}  // namespace msg

// One stored record: its data area and the strings of its blob fields.
class TRecordData {
public:
    // Status: 0 created, 1 last written in the edit state, 2 in the insert state.
    // Kind: 1 created by append, 2 by insert.
    TRecordData(std::int32_t id, std::size_t dataSize, std::size_t blobCount, std::uint8_t kind)
        : ID(id), Data(dataSize, 0), Strings(blobCount), Kind(kind) {}
    virtual ~TRecordData() = default;

    std::int32_t ID;
    std::vector<std::uint8_t> Data;
    std::uint8_t Status = 0;
    std::vector<std::string> Strings;
    std::uint8_t Kind;
};

// The records of one TVirtualDataSet in insertion order, and the cursor over them.
class TCustomDataProvider {
public:
    explicit TCustomDataProvider(TVirtualDataSet &dataSet) : dataSet_(dataSet) {}
    virtual ~TCustomDataProvider() = default;
    TCustomDataProvider(const TCustomDataProvider &) = delete;
    TCustomDataProvider &operator=(const TCustomDataProvider &) = delete;

    // Frees every record; the cursor goes before the first.
    virtual void Clear();
    virtual bool IsFirst() { return currentIndex_ < 1; }
    virtual bool IsLast() { return currentIndex_ >= GetRecordCount() - 1; }
    virtual int GetCurrentIndex() { return currentIndex_; }
    virtual void SetCurrentIndex(int value) { currentIndex_ = value; }
    virtual int GetRecordCount() { return records_.Count(); }
    // Always refused.
    virtual void SetRecordCount(int value);
    virtual int GetRecNo();
    // 1..count moves there and resyncs the dataset; other values are ignored.
    virtual void SetRecNo(int value);
    // Raises EBookMarkOutOfList when the bookmark names no record.
    virtual void GotoBookmark(const TBookmark &bookmark);
    // The record object a new record is made of (the record class).
    virtual std::unique_ptr<TRecordData> NewRecordData(std::uint8_t kind);
    virtual bool IsLocked() { return false; }
    virtual void First() { currentIndex_ = -1; }
    virtual void Last() { currentIndex_ = GetRecordCount(); }
    virtual void AddRecord(TRecordBuffer &buffer, bool append);
    // Takes the records a stream load read into a separate dataset while this store was locked.
    virtual void ReceiveLoaded(TVirtualDataSet & /*dataSet*/) {}
    // Called before a record is copied into a buffer, so a store can prepare or refuse it.
    virtual TGetResult FetchRecord(int /*index*/) { return grOK; }
    virtual TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode);

    TRecordData &Records(int index) { return *records_.Items(index); }
    bool IsValidIndex(int index) { return GetRecordCount() > 0 && index >= 0 && index < GetRecordCount(); }
    // A new record: index -1 appends, any other index inserts there. Returns its index.
    int CreateRecord(int index);
    void WriteRecord(TRecordBuffer &buffer, int index);
    void ReadRecord(TRecordData &record, TRecordBuffer &buffer);
    void PostRecord();
    void DeleteCurrent();
    void DeleteIndexes(TDeleteList &list);
    std::string ReadStoredString(const TField &field);
    void RestoreStringSlot(TField &field);

    // The index a bookmark names: its record when that is still stored (found by ID when
    // records moved), -1 when the record is gone.
    int ResolveBookmark(const TBookmark &bookmark);
    // Orders the records; the cursor keeps its record.
    void SortRecords(const std::function<int(const TRecordData &, const TRecordData &)> &compare);
    // Presets the room for records before a load.
    void SetCapacity(int value) { records_.SetCapacity(value); }
    int Capacity() const { return records_.Capacity(); }

    TResyncMode ResyncMode = 0;

protected:
    TVirtualDataSet &dataSet_;

private:
    // Record IDs count up per store: unique, so a bookmark can tell its record from another
    // that took its place.
    std::int32_t NewRecordID() { return ++lastID_; }

    int currentIndex_ = -1;
    std::int32_t lastID_ = 0;
    TFastList<std::unique_ptr<TRecordData>> records_;
};

// The store the dataset creates.
class TDataProvider : public TCustomDataProvider {
    using TCustomDataProvider::TCustomDataProvider;
};

}  // namespace foundation
