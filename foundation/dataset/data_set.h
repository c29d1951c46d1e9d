#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dataset/data_set_types.h"
#include "foundation/dataset/db_errors.h"
#include "foundation/dataset/field.h"

namespace foundation {

class TDataSource;
class TDataSet;

using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
using TDataSetErrorEvent = std::function<void(TDataSet &, EDatabaseError &, TDataAction &)>;

// One record buffer: the fixed bytes (data, calculated and information regions) and the
// string slots of the blob fields.
struct TRecordBuffer {
    std::vector<std::uint8_t> Bytes;
    std::vector<std::string> Slots;
};

// The dataset base: states, fields, data links, navigation, editing, bookmarks and events of
// the class library's dataset, kept to what the in-memory dataset and its users need. It holds
// one active record buffer; descendants supply the records through the virtual operations.
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // Opening and closing.
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    TDataSetState State() const { return state_; }

    // Structure.
    TFieldDefs &FieldDefs() { return fieldDefs_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField &Fields(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
    // Adds a persistent field (before opening); the dataset owns it.
    TField &AddField(std::unique_ptr<TField> field);
    // Frees every field, last first.
    void DestroyFields();
    virtual TField *FindField(std::string_view name);
    virtual TField &FieldByName(std::string_view name);
    // The fields of a semicolon-separated list of names; a missing name raises.
    std::vector<TField *> GetFieldList(std::string_view names);
    bool DefaultFields() const { return defaultFields_; }
    bool AutoCalcFields = true;
    bool ObjectView = false;

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return bof_ && eof_; }
    virtual int RecNo();
    virtual void SetRecNo(int value);
    virtual int RecordCount();
    // Re-reads the active record after the cursor was moved underneath.
    virtual void Resync(TResyncMode mode);

    // Editing.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert (or cancels it when nothing was changed).
    void CheckBrowseMode();
    void CheckActive() const;
    void CheckInactive() const;
    bool Modified() const { return modified_; }
    void UpdateRecord();

    // Bookmarks.
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark &bookmark);
    virtual bool BookmarkValid(const TBookmark &bookmark);
    virtual int CompareBookmarks(const TBookmark &a, const TBookmark &b);

    // Bound controls: nested; only the outermost EnableControls tells them what changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    virtual bool Locate(std::string_view keyFields, std::string_view keyValues, TLocateOptions options);

    // Field value access for TField (the active buffer of the current state).
    virtual bool GetFieldData(const TField &field, void *buffer) = 0;
    virtual void SetFieldData(TField &field, const void *buffer) = 0;
    virtual std::string GetBlobText(const TField &field) = 0;
    virtual void SetBlobText(TField &field, std::string_view text) = 0;

    // Sends a data event to the data sources (unless controls are disabled).
    void DataEvent(TDataEvent event, const TDataEventInfo &info = {});

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
        BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
        AfterDelete, BeforeScroll, AfterScroll, OnCalcFields, OnNewRecord;
    TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

protected:
    // The record source, in the class library's slots.
    virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
    virtual void InternalInitRecord(TRecordBuffer &buffer) = 0;
    virtual void InitRecord(TRecordBuffer &buffer);
    virtual TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool doCheck) = 0;
    virtual int BookmarkSize() const = 0;
    virtual void GetBookmarkData(const TRecordBuffer &buffer, TBookmark &data) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(const TRecordBuffer &buffer) = 0;
    virtual void SetBookmarkFlag(TRecordBuffer &buffer, TBookmarkFlag flag) = 0;
    virtual void InternalGotoBookmark(const TBookmark &bookmark) = 0;
    virtual void InternalSetToRecord(TRecordBuffer &buffer) = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    virtual void InternalPost() = 0;
    virtual void InternalDelete() = 0;
    virtual void InternalEdit() {}
    virtual void InternalCancel() {}
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void OpenCursor(bool infoQuery);
    virtual void ClearCalcFields(TRecordBuffer &buffer) = 0;
    virtual void ClearBuffers();

    void SetState(TDataSetState value);
    // Switches state without telling the controls (calculation, filter); returns the old one.
    TDataSetState SetTempState(TDataSetState value);
    void RestoreState(TDataSetState value);
    // Brings the record source's cursor to the active record.
    void UpdateCursorPos();
    TRecordBuffer *ActiveBuffer() const { return active_.get(); }
    // Whether the active buffer holds a record (false for an empty dataset).
    bool HasActiveRecord() const { return hasRecord_; }
    TRecordBuffer *CalcBuffer() const { return calcBuffer_; }
    // Runs OnCalcFields for Buffer in the calculate-fields state.
    void GetCalcFields(TRecordBuffer &buffer);
    int CalcFieldsSize() const { return calcFieldsSize_; }
    void CreateFields();
    // Gives every field its number and place in the buffer (data fields from the definitions).
    virtual void BindFields(bool binding);
    void InitFieldDefsFromFields();
    void DoBeforeScroll() { fire(BeforeScroll); }
    void DoAfterScroll() { fire(AfterScroll); }
    void DoAfterDelete() { fire(AfterDelete); }

private:
    friend class TDataSource;
    void fire(const TDataSetNotifyEvent &event) {
        if (event)
            event(*this);
    }
    void checkOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent &onError);
    void beginInsertAppend();
    void endInsertAppend();
    void fetchAfterOpen();

    TDataSetState state_ = dsInactive;
    TDataSetState disableState_ = dsInactive;
    TDataEvent enableEvent_ = deDataSetChange;
    int disableCount_ = 0;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool hasRecord_ = false;
    bool defaultFields_ = false;
    int calcFieldsSize_ = 0;
    std::unique_ptr<TRecordBuffer> active_;
    TRecordBuffer *calcBuffer_ = nullptr;
    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TDataSource *> dataSources_;
};

// Disables a dataset's controls for the guard's life; every exit enables them once.
class TControlsDisabler {
public:
    explicit TControlsDisabler(TDataSet &dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~TControlsDisabler() { dataSet_.EnableControls(); }
    TControlsDisabler(const TControlsDisabler &) = delete;
    TControlsDisabler &operator=(const TControlsDisabler &) = delete;

private:
    TDataSet &dataSet_;
};

}  // namespace foundation
