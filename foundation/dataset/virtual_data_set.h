#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dataset/data_set.h"
#include "foundation/dataset/fast_list.h"
#include "foundation/dataset/record_packing.h"

namespace platform {
class TStream;
}

namespace foundation {

class TCustomDataProvider;
class TCustomStreamFormat;
class TFieldHelper;
class TRecordData;

// The in-memory dataset behind every file list and the private clipboard block: records live
// in a record store in insertion order, the whole table streams in the record stream format.
class TVirtualDataSet : public TDataSet {
public:
    TVirtualDataSet();
    ~TVirtualDataSet() override;

    // Where field access reads and writes in the current state.
    struct TRecBufView {
        std::uint8_t *Bytes = nullptr;
        std::string *Slots = nullptr;
        TRecordBuffer *Buffer = nullptr;  // null for the stored record a search or sort looks at
    };

    virtual std::unique_ptr<TCustomDataProvider> CreateProvider();
    // Reads records through Format and appends them; returns how many were read.
    virtual int LoadFromStream(platform::TStream &stream, TCustomStreamFormat &format);
    virtual bool GetActiveRecBuf(TRecBufView &view);
    virtual void InitFieldLayout();
    virtual bool IsProviderLocked();
    // Makes this dataset a one-record copy of Source's current record.
    virtual void CopyFrom(TDataSet &source);

    TField *FindField(std::string_view name) override;
    TField &FieldByName(std::string_view name) override;
    void EmptyDataSet();
    void DeleteRecords(TDeleteList &list);
    void SaveToStream(platform::TStream &stream);
    void SaveToStream(platform::TStream &stream, TCustomStreamFormat &format);
    void CopyStructure(TDataSet *source);
    // The search behind Locate: leaves the first match current.
    bool SearchRecords(std::string_view keyFields, const std::vector<std::string> &keyValues, TLocateOptions options);

    // One key field takes the whole text as its value; several take it as comma text
    // (quotes respected), one value each.
    bool Locate(std::string_view keyFields, std::string_view keyValues, TLocateOptions options) override;
    bool Locate(std::string_view keyFields, const std::vector<std::string> &keyValues, TLocateOptions options);
    // Orders the records by Compare and stays on the current record.
    void SortRecords(const std::function<int(TVirtualDataSet &, const TRecordData &, const TRecordData &)> &compare);
    // Compares one field of two stored records (text fields by their bytes, numbers by value).
    int CompareRecordField(const TField &field, const TRecordData &a, const TRecordData &b);

    int RecNo() override;
    void SetRecNo(int value) override;
    int RecordCount() override;
    void SetRecordCount(int value);
    void Resync(TResyncMode mode) override;
    bool BookmarkValid(const TBookmark &bookmark) override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) override;

    bool GetFieldData(const TField &field, void *buffer) override;
    void SetFieldData(TField &field, const void *buffer) override;
    std::string GetBlobText(const TField &field) override;
    void SetBlobText(TField &field, std::string_view text) override;
    // A blob stream on the field's value in the active record.
    std::unique_ptr<platform::TStream> CreateBlobStream(TField &field, TBlobStreamMode mode);

    TCustomDataProvider &Provider() { return *provider_; }
    // The format SaveToStream(Stream) uses; not owned unless given with SetOwnedStreamFormat.
    TCustomStreamFormat *StreamFormat = nullptr;
    void SetOwnedStreamFormat(std::unique_ptr<TCustomStreamFormat> format);
    // Set while copies and stream loads write values: read-only fields accept them.
    bool LoadingRecords = false;

    // Record layout.
    int DataSize() const { return dataSize_; }
    int InfoOffset() const { return infoOffset_; }
    int BlobCount() const { return blobCount_; }
    const TRecordPacking &Packing() const { return packing_; }

    // Computes the calculated fields of a buffer the store just filled.
    void CalculateFields(TRecordBuffer &buffer) { GetCalcFields(buffer); }
    TRecordBuffer *ActiveRecordBuffer() const { return ActiveBuffer(); }

protected:
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InitRecord(TRecordBuffer &buffer) override;
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool doCheck) override;
    int BookmarkSize() const override { return 8; }
    void GetBookmarkData(const TRecordBuffer &buffer, TBookmark &data) override;
    TBookmarkFlag GetBookmarkFlag(const TRecordBuffer &buffer) override;
    void SetBookmarkFlag(TRecordBuffer &buffer, TBookmarkFlag flag) override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    void InternalSetToRecord(TRecordBuffer &buffer) override;
    void InternalFirst() override;
    void InternalLast() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalOpen() override;
    void InternalClose() override;
    void OpenCursor(bool infoQuery) override;
    void ClearCalcFields(TRecordBuffer &buffer) override;
    void BindFields(bool binding) override;

private:
    friend class TCustomDataProvider;
    friend class TMemBlobStream;

    std::uint8_t *fieldValue(const TRecBufView &view, const TField &field) const;
    // Shows a stored record to field reads in the filter state (search and sort look at
    // records without moving the cursor).
    void setFilterRecord(const TRecordData *record);

    std::unique_ptr<TCustomStreamFormat> ownedFormat_;
    std::unique_ptr<TFieldHelper> fieldHelper_;
    std::unique_ptr<TCustomDataProvider> provider_;
    bool cursorOpen_ = false;
    TRecordPacking packing_;  // per field definition: its place in the buffer and stored form
    int dataSize_ = 0;
    int calcOffset_ = 0;
    int infoOffset_ = 0;
    int blobCount_ = 0;
    std::unique_ptr<TRecordBuffer> filterBuffer_;  // the record setFilterRecord unpacked
    bool filterRecord_ = false;
};

}  // namespace foundation
