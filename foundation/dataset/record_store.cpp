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

void writeInfo(TVirtualDataSet &ds, TRecordBuffer &buffer, std::int32_t id, std::int32_t index, TBookmarkFlag flag) {
    std::uint8_t *p = buffer.Bytes.data() + ds.InfoOffset();
    const InfoBlock info{id, index};
    std::memcpy(p, &info, sizeof info);
    p[8] = flag;
}

}  // namespace

void TCustomDataProvider::Clear() {
    records_.Clear();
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

std::unique_ptr<TRecordData> TCustomDataProvider::NewRecordData(std::uint8_t kind) {
    return std::make_unique<TRecordData>(NewRecordID(), static_cast<std::size_t>(dataSet_.DataSize()),
                                         static_cast<std::size_t>(dataSet_.BlobCount()), kind);
}

int TCustomDataProvider::CreateRecord(int index) {
    if (index == -1)
        return records_.Add(NewRecordData(1));
    records_.Insert(index, NewRecordData(2));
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
    std::memcpy(record.Data.data(), buffer.Bytes.data(), record.Data.size());
    std::copy(buffer.Slots.begin(), buffer.Slots.end(), record.Strings.begin());
}

void TCustomDataProvider::ReadRecord(TRecordData &record, TRecordBuffer &buffer) {
    std::memcpy(buffer.Bytes.data(), record.Data.data(), record.Data.size());
    writeInfo(dataSet_, buffer, record.ID, currentIndex_, bfCurrent);
    std::copy(record.Strings.begin(), record.Strings.end(), buffer.Slots.begin());
    dataSet_.CalculateFields(buffer);
}

TGetResult TCustomDataProvider::GetRecord(TRecordBuffer &buffer, TGetMode mode) {
    const int count = GetRecordCount();
    TGetResult result = grOK;
    switch (mode) {
    case gmCurrent:
        if (!IsValidIndex(currentIndex_))
            return (ResyncMode & rmExact) ? grOK : grBOF;
        break;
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
    records_.Delete(currentIndex_);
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
    const int before = static_cast<int>(std::count(doomed.begin(), doomed.begin() + last, 1));
    std::size_t position = 0;
    records_.RemoveIf([&](const std::unique_ptr<TRecordData> &) { return doomed[position++] != 0; });
    currentIndex_ = std::min(last - before, GetRecordCount() - 1);
}

std::string TCustomDataProvider::ReadStoredString(const TField &field) {
    const int count = GetRecordCount();
    int index = currentIndex_;
    if (index < 0 && count > 0)
        index = 0;
    if (index >= count)
        index = count - 1;
    if (!IsValidIndex(index) || field.blobIndex_ < 0)
        return {};
    return Records(index).Strings[static_cast<std::size_t>(field.blobIndex_)];
}

void TCustomDataProvider::RestoreStringSlot(TField &field) {
    TRecordBuffer *buffer = dataSet_.ActiveRecordBuffer();
    if (!buffer || field.blobIndex_ < 0)
        return;
    std::string &slot = buffer->Slots[static_cast<std::size_t>(field.blobIndex_)];
    if (dataSet_.State() == dsEdit && IsValidIndex(currentIndex_))
        slot = Records(currentIndex_).Strings[static_cast<std::size_t>(field.blobIndex_)];
    else
        slot.clear();
}

void TCustomDataProvider::SortRecords(const std::function<int(const TRecordData &, const TRecordData &)> &compare) {
    records_.Sort([&](const std::unique_ptr<TRecordData> &a, const std::unique_ptr<TRecordData> &b) {
        return compare(*a, *b);
    });
}

}  // namespace foundation
