/*
 * Keeps a dataset's records in a list with their values packed into an arena, plus a cursor where
 * -1 means before the first record. Writes pack the active buffer and store the bytes, reusing a
 * record's room when the length matches. Reads unpack into a buffer, stamp the record ID, cursor
 * index and flag, and compute calculated fields. Released bytes are only counted; when waste
 * outgrows live data, the records are copied into a fresh arena in list order.
 */
#include "foundation/dataset/record_store.h"

#include <algorithm>
#include <cstring>

#include "foundation/dataset/virtual_data_set.h"

namespace foundation {

namespace {

// The information block behind the data and calculated areas: record ID, record index, flag.
struct InfoBlock {
    std::int32_t id;
    std::int32_t index;
};

// The flag lands at byte 8, just after the two 32-bit fields.
void writeInfo(TVirtualDataSet &ds, TRecordBuffer &buffer, std::int32_t id, std::int32_t index, TBookmarkFlag flag) {
    std::uint8_t *p = buffer.Bytes.data() + ds.InfoOffset();
    const InfoBlock info{id, index};
    std::memcpy(p, &info, sizeof info);
    p[8] = flag;
}

}  // namespace

std::string_view TCustomDataProvider::storedText(const TRecordData &record, const TField &field) const {
    // Field numbers count from 1, while packing slots count from 0.
    return dataSet_.Packing().Find(record.Packed(), field.FieldNo() - 1).Bytes;
}

void TCustomDataProvider::Clear() {
    records_.Clear();
    arena_.Clear();
    currentIndex_ = -1;
}

void TCustomDataProvider::SetRecordCount(int /*value*/) { throw platform::Exception(msg::SCannotSetRecordCount); }

int TCustomDataProvider::GetRecNo() {
    try {
        dataSet_.CheckActive();
        dataSet_.UpdateCursorPos();
        const int count = GetRecordCount();
        if (count == 0)
            return -1;
        // A cursor before the first record reports 1, and one past the end, as after Last, clamps
        // to the count: count 5 with cursor 5 gives 5.
        const int recNo = currentIndex_ == -1 ? 1 : currentIndex_ + 1;
        return std::min(recNo, count);
    } catch (const std::exception &) {
        return -1;
    }
}

void TCustomDataProvider::SetRecNo(int value) {
    if (value < 1 || value > GetRecordCount())
        return;
    currentIndex_ = value - 1;
    dataSet_.Resync(0);
}

int TCustomDataProvider::ResolveBookmark(const TBookmark &bookmark) {
    if (bookmark.size() < sizeof(InfoBlock))
        return -1;
    InfoBlock info{};
    std::memcpy(&info, bookmark.data(), sizeof info);
    // Fast path: the bookmark's index still holds its record. Otherwise the search goes by the
    // unique ID, since inserts, deletes or sorts may have moved the record.
    if (IsValidIndex(info.index) && Records(info.index).ID == info.id)
        return info.index;
    for (int i = 0; i < GetRecordCount(); ++i)
        if (Records(i).ID == info.id)
            return i;
    return -1;
}

void TCustomDataProvider::GotoBookmark(const TBookmark &bookmark) {
    const int index = ResolveBookmark(bookmark);
    if (index < 0)
        throw EBookMarkOutOfList(msg::SBookmarkOutOfList);
    currentIndex_ = index;
}

void TCustomDataProvider::storePacked(TRecordData &record, std::span<const std::uint8_t> bytes) {
    // A record keeps its bytes when the new form has the same length. Otherwise the old bytes
    // become waste and new room is taken.
    if (bytes.size() != record.size_) {
        dropPacked(record);
        record.bytes_ = arena_.Allocate(bytes.size());
        record.size_ = static_cast<std::uint32_t>(bytes.size());
    }
    if (!bytes.empty())
        std::memcpy(record.bytes_, bytes.data(), bytes.size());
    // Compaction moves every record's bytes, so spans taken from Packed() earlier do not survive a
    // write.
    if (arena_.WorthCompacting())
        compact();
}

void TCustomDataProvider::compact() {
    TRecordArena fresh;
    // One block of Live bytes holds every record exactly, since Live equals the sum of their
    // sizes.
    fresh.Reserve(arena_.Live());
    for (int i = 0; i < records_.Count(); ++i) {
        TRecordData &record = records_.Items(i);
        std::uint8_t *bytes = fresh.Allocate(record.size_);
        if (record.size_ > 0)
            std::memcpy(bytes, record.bytes_, record.size_);
        record.bytes_ = bytes;
    }
    arena_ = std::move(fresh);
}

int TCustomDataProvider::CreateRecord(int index) {
    if (index == -1)
        return records_.Add(TRecordData(NewRecordID(), 1));
    records_.Insert(index, TRecordData(NewRecordID(), 2));
    return index;
}

void TCustomDataProvider::WriteRecord(TRecordBuffer &buffer, int index) {
    const TDataSetState state = dataSet_.State();
    if (state == dsFilter)
        DatabaseError(msg::SNotEditing);
    TRecordData &record = Records(index);
    if (state == dsEdit)
        record.Status = 1;
    else if (state == dsInsert)
        record.Status = 2;
    dataSet_.Packing().Pack(buffer.Bytes.data(), buffer.Slots.data(), packed_);
    storePacked(record, packed_);
}

void TCustomDataProvider::ReadRecord(TRecordData &record, TRecordBuffer &buffer) {
    dataSet_.Packing().Unpack(record.Packed(), buffer.Bytes.data(), buffer.Slots.data());
    // The info block takes the cursor's index, so callers pass the record at currentIndex_.
    writeInfo(dataSet_, buffer, record.ID, currentIndex_, bfCurrent);
    dataSet_.CalculateFields(buffer);
}

TGetResult TCustomDataProvider::GetRecord(TRecordBuffer &buffer, TGetMode mode) {
    const int count = GetRecordCount();
    TGetResult result = grOK;
    switch (mode) {
    case gmCurrent:
        // Without a valid cursor, an exact resync reports success and leaves the buffer untouched;
        // otherwise the result is BOF.
        if (!IsValidIndex(currentIndex_))
            return (ResyncMode & rmExact) ? grOK : grBOF;
        break;
    // At the last record the cursor stays put and EOF is reported; at the first, gmPrior moves the
    // cursor before the first record.
    case gmNext:
        if (currentIndex_ < count - 1)
            ++currentIndex_;
        else
            result = grEOF;
        break;
    case gmPrior:
        if (currentIndex_ > 0) {
            --currentIndex_;
        } else {
            currentIndex_ = -1;
            result = grBOF;
        }
        break;
    }
    if (result == grOK) {
        result = FetchRecord(currentIndex_);
        if (result == grOK && IsValidIndex(currentIndex_))
            ReadRecord(Records(currentIndex_), buffer);
    }
    return result;
}

void TCustomDataProvider::PostRecord() {
    TRecordBuffer &buffer = *dataSet_.ActiveRecordBuffer();
    if (dataSet_.State() == dsEdit) {
        WriteRecord(buffer, currentIndex_);
        return;
    }
    // An insert goes at the cursor, or at index 0 when the cursor is before the first record; with
    // the cursor past the end, the record is appended.
    if (currentIndex_ < GetRecordCount()) {
        currentIndex_ = CreateRecord(std::max(currentIndex_, 0));
    } else {
        CreateRecord(-1);
        currentIndex_ = GetRecordCount() - 1;
    }
    WriteRecord(buffer, currentIndex_);
}

void TCustomDataProvider::AddRecord(TRecordBuffer &buffer, bool append) {
    if (append) {
        CreateRecord(-1);
        currentIndex_ = GetRecordCount() - 1;
    } else {
        currentIndex_ = CreateRecord(std::max(currentIndex_, 0));
    }
    WriteRecord(buffer, currentIndex_);
}

void TCustomDataProvider::DeleteCurrent() {
    dropPacked(Records(currentIndex_));
    records_.Delete(currentIndex_);
    // The same index now names the following record. Deleting the last record steps back one, and
    // deleting the only record leaves -1.
    if (currentIndex_ >= GetRecordCount())
        --currentIndex_;
}

// Deletes in one pass. Indexes given twice or naming no record are dropped first, so a bad
// entry can neither delete a wrong record nor stop the batch half-way. The cursor ends where
// deleting the listed records one by one in ascending order would leave it.
void TCustomDataProvider::DeleteIndexes(TDeleteList &list) {
    std::vector<char> doomed(static_cast<std::size_t>(GetRecordCount()), 0);
    int last = -1;
    for (int i = 0; i < list.Count(); ++i) {
        const int index = list.Items(i);
        if (IsValidIndex(index)) {
            doomed[static_cast<std::size_t>(index)] = 1;
            last = std::max(last, index);
        }
    }
    list.Clear();
    if (last < 0)
        return;
    // Example: 6 records and list {1, 3, 3, 9}. The 9 is dropped, last is 3 and before is 1; after
    // removing 1 and 3, the cursor is 2, the record that was first at index 4.
    const int before = static_cast<int>(std::count(doomed.begin(), doomed.begin() + last, 1));
    std::size_t position = 0;
    records_.RemoveIf([&](const TRecordData &record) {
        // position counts predicate calls, so it matches doomed only while RemoveIf visits each
        // record once in list order.
        const bool drop = doomed[position++] != 0;
        if (drop)
            dropPacked(record);
        return drop;
    });
    if (arena_.WorthCompacting())
        compact();
    // Removing every record gives -1.
    currentIndex_ = std::min(last - before, GetRecordCount() - 1);
}

std::string TCustomDataProvider::ReadStoredString(const TField &field) {
    const int count = GetRecordCount();
    int index = currentIndex_;
    // Clamps the cursor to the nearest record. Non-blob fields and an empty store give an empty
    // string.
    if (index < 0 && count > 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    if (!IsValidIndex(index) || field.blobIndex_ < 0)
        return {};
    // Copies the text out, because the view points into the arena.
    return std::string(storedText(Records(index), field));
}

void TCustomDataProvider::SortRecords(const std::function<int(const TRecordData &, const TRecordData &)> &compare) {
    records_.Sort(compare);
    // Lays the bytes out again in the new list order.
    compact();
}

}  // namespace foundation
