#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/dataset/data_set.h"
#include "foundation/dataset/fast_list.h"
#include "foundation/dataset/record_arena.h"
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

// One stored record: its values packed by the dataset's TRecordPacking, the bytes in the store's
// arena. Held by value in the store's list.
class TRecordData {
public:
    // Kind: 1 created by append, 2 by insert.
    TRecordData(std::int32_t id, std::uint8_t kind) : ID(id), Kind(kind) {}

    std::span<const std::uint8_t> Packed() const { return {bytes_, size_}; }

    std::int32_t ID;
    // 0 created, 1 last written in the edit state, 2 in the insert state.
    std::uint8_t Status = 0;
    std::uint8_t Kind;

private:
    friend class TCustomDataProvider;
    std::uint8_t *bytes_ = nullptr;
    std::uint32_t size_ = 0;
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
    virtual bool IsLocked() { return false; }
    virtual void First() { currentIndex_ = -1; }
    virtual void Last() { currentIndex_ = GetRecordCount(); }
    virtual void AddRecord(TRecordBuffer &buffer, bool append);
    // Takes the records a stream load read into a separate dataset while this store was locked.
    virtual void ReceiveLoaded(TVirtualDataSet & /*dataSet*/) {}
    // Called before a record is copied into a buffer, so a store can prepare or refuse it.
    virtual TGetResult FetchRecord(int /*index*/) { return grOK; }
    virtual TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode);

    TRecordData &Records(int index) { return records_.Items(index); }
    std::span<const TRecordData> AllRecords() const { return records_.All(); }
    bool IsValidIndex(int index) { return GetRecordCount() > 0 && index >= 0 && index < GetRecordCount(); }
    // A new record: index -1 appends, any other index inserts there. Returns its index.
    int CreateRecord(int index);
    void WriteRecord(TRecordBuffer &buffer, int index);
    void ReadRecord(TRecordData &record, TRecordBuffer &buffer);
    void PostRecord();
    void DeleteCurrent();
    void DeleteIndexes(TDeleteList &list);
    std::string ReadStoredString(const TField &field);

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
    std::string_view storedText(const TRecordData &record, const TField &field) const;
    void storePacked(TRecordData &record, std::span<const std::uint8_t> bytes);
    void dropPacked(const TRecordData &record) { arena_.Release(record.size_); }
    // Lays every record's bytes out again in list order, dropping the waste.
    void compact();
    // Record IDs count up per store: unique, so a bookmark can tell its record from another
    // that took its place.
    std::int32_t NewRecordID() { return ++lastID_; }

    int currentIndex_ = -1;
    std::int32_t lastID_ = 0;
    TFastList<TRecordData> records_;
    TRecordArena arena_;
    std::vector<std::uint8_t> packed_;  // reused for every record written
};

// The store the dataset creates.
class TDataProvider : public TCustomDataProvider {
    using TCustomDataProvider::TCustomDataProvider;
};

}  // namespace foundation
