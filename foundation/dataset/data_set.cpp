/*
 * Implements the dataset base: opening and closing, field binding, navigation, editing and
 * bookmarks around one active record buffer whose records come from the descendant's virtual
 * GetRecord and Internal operations. The flags hasRecord_, bof_ and eof_ describe what the active
 * buffer holds, and every navigation step resets them. Editing runs Edit, Insert or Append into
 * dsEdit or dsInsert, then Post or Cancel back to dsBrowse, followed by Resync to re-read the
 * active record. DataEvent forwards changes to the attached data sources; while controls are
 * disabled it only remembers which event to send when they are enabled again.
 */
#include "foundation/dataset/data_set.h"

#include <algorithm>

#include "foundation/dataset/data_source.h"
#include "platform/case_fold.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"

namespace foundation {

void DatabaseError(const std::string &message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(const char *templ, const std::string &arg) {
    throw EDatabaseError(platform::FormatMessage(templ, arg));
}

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // A copy of the list is iterated, so the loop is not disturbed if SetDataSet alters
    // dataSources_.
    for (TDataSource *source : std::vector<TDataSource *>(dataSources_))
        source->SetDataSet(nullptr);
}

TField &TDataSet::AddField(std::unique_ptr<TField> field) {
    // Fields can only be added while the dataset is closed; CheckInactive raises otherwise.
    CheckInactive();
    field->dataSet_ = this;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void TDataSet::DestroyFields() {
    // Popping from the back frees the fields in reverse order of creation.
    while (!fields_.empty())
        fields_.pop_back();
}

TField *TDataSet::FindField(std::string_view name) {
    // Names match case-insensitively; the first matching field wins, and nullptr means none.
    for (auto &f : fields_)
        if (platform::SameText(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(std::string_view name) {
    TField *f = FindField(name);
    if (!f)
        DatabaseErrorFmt(msg::SFieldNotFound, std::string(name));
    return *f;
}

std::vector<TField *> TDataSet::GetFieldList(std::string_view names) {
    std::vector<TField *> list;
    std::size_t pos = 0;
    // The test is <= so the piece after the last semicolon is also read. For "A;B" (size 3) the
    // pieces are "A" (pos 0) and "B" (pos 2), after which pos becomes 4 and the loop ends. An
    // empty string yields one empty piece and an empty list.
    while (pos <= names.size()) {
        std::size_t end = names.find(';', pos);
        if (end == std::string_view::npos)
            end = names.size();
        std::string_view name = names.substr(pos, end - pos);
        // Only spaces are trimmed, and empty pieces such as the one after a trailing ";" are
        // skipped.
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        if (!name.empty())
            list.push_back(&FieldByName(name));
        pos = end + 1;
    }
    return list;
}

void TDataSet::CheckActive() const {
    if (state_ == dsInactive)
        DatabaseError(msg::SDataSetClosed);
}

void TDataSet::CheckInactive() const {
    if (state_ != dsInactive)
        DatabaseError(msg::SDataSetOpen);
}

void TDataSet::SetState(TDataSetState value) {
    // Setting the same state does nothing: Modified is kept and no event is sent.
    if (state_ == value)
        return;
    state_ = value;
    modified_ = false;
    DataEvent(deUpdateState);
}

// Unlike SetState this sends no event and keeps Modified; GetCalcFields pairs it with
// RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
    const TDataSetState old = state_;
    state_ = value;
    return old;
}

void TDataSet::RestoreState(TDataSetState value) { state_ = value; }

void TDataSet::DataEvent(TDataEvent event, const TDataEventInfo &info) {
    // Changing a data or internal-calc field marks the record modified and recalculates the
    // calculated fields of the active record. This is skipped in dsSetKey or when there is no
    // record.
    if (event == deFieldChange && info.Field &&
        (info.Field->FieldKind() == fkData || info.Field->FieldKind() == fkInternalCalc)) {
        modified_ = true;
        if (calcFieldsSize_ > 0 && state_ != dsSetKey && hasRecord_)
            GetCalcFields(*active_);
    }
    // While controls are disabled, or in dsBlockRead, events are dropped. Only a switch to
    // dsInactive or a layout change is remembered, by raising enableEvent_ to deLayoutChange.
    if (!ControlsDisabled() && state_ != dsBlockRead) {
        for (TDataSource *source : std::vector<TDataSource *>(dataSources_))
            source->DataEvent(event, info);
    } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
        enableEvent_ = deLayoutChange;
    }
}

void TDataSet::DisableControls() {
    // Only the outermost call records the state and resets the event to be sent on enabling.
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

void TDataSet::EnableControls() {
    // An EnableControls without a matching DisableControls is ignored.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ > 0)
        return;
    // A state change made while disabled is reported first. The remembered event follows only if
    // the dataset was open both before and after.
    if (disableState_ != state_)
        DataEvent(deUpdateState);
    if (disableState_ != dsInactive && state_ != dsInactive)
        DataEvent(enableEvent_);
}

void TDataSet::CreateFields() {
    // Appends one field per definition to any fields already present, without checking that the
    // dataset is inactive.
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        const TFieldDef &def = fieldDefs_[i];
        auto field = std::make_unique<TField>(def.Name, def.DataType, def.Size);
        field->Required = def.Required;
        field->dataSet_ = this;
        fields_.push_back(std::move(field));
    }
}

void TDataSet::InitFieldDefsFromFields() {
    // Only fkData fields become definitions; calculated fields are left out.
    fieldDefs_.Clear();
    for (auto &f : fields_)
        if (f->FieldKind() == fkData)
            fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
}

void TDataSet::BindFields(bool binding) {
    // Data fields get the 1-based position of their definition; IndexOf returning -1 gives 0 and
    // raises. Every other field takes DataSize()+1 bytes of the calculated region, so sizes 4 and
    // 8 give offsets 0 and 5 and a total of 14.
    calcFieldsSize_ = 0;
    for (auto &f : fields_) {
        f->fieldNo_ = 0;
        if (!binding)
            continue;
        if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
            f->fieldNo_ = fieldDefs_.IndexOf(f->FieldName()) + 1;
            if (f->fieldNo_ < 1)
                DatabaseErrorFmt(msg::SFieldNotFound, f->FieldName());
        } else {
            f->offset_ = calcFieldsSize_;
            calcFieldsSize_ += f->DataSize() + 1;
        }
    }
}

void TDataSet::OpenCursor(bool /*infoQuery*/) {
    // Records whether the dataset opened without any persistent fields.
    defaultFields_ = fields_.empty();
    InternalOpen();
}

void TDataSet::fetchAfterOpen() {
    // Each open allocates a fresh buffer and reads the first record; Eof is set when there is
    // none.
    active_ = AllocRecordBuffer();
    ClearBuffers();
    hasRecord_ = GetRecord(*active_, gmNext, true) == grOK;
    bof_ = true;
    eof_ = !hasRecord_;
}

void TDataSet::SetActive(bool value) {
    if (value == Active())
        return;
    if (value) {
        fire(BeforeOpen);
        state_ = dsOpening;
        {
            // Runs only if opening or fetching throws: it closes again and drops the buffer, and
            // the exception propagates.
            const platform::ScopeFail closeAgain([this] {
                state_ = dsInactive;
                InternalClose();
                active_.reset();
            });
            OpenCursor(false);
            fetchAfterOpen();
        }
        // Resetting to dsInactive first makes SetState see a real change, so it clears Modified
        // and sends deUpdateState.
        state_ = dsInactive;
        SetState(dsBrowse);
        fire(AfterOpen);
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        fire(BeforeClose);
        // Controls learn of the closed state before the cursor is actually closed.
        SetState(dsInactive);
        InternalClose();
        active_.reset();
        hasRecord_ = false;
        bof_ = eof_ = true;
        fire(AfterClose);
    }
}

void TDataSet::ClearBuffers() {
    hasRecord_ = false;
    bof_ = eof_ = true;
}

void TDataSet::UpdateCursorPos() {
    if (hasRecord_)
        InternalSetToRecord(*active_);
}

void TDataSet::GetCalcFields(TRecordBuffer &buffer) {
    if (calcFieldsSize_ == 0)
        return;
    // The previous calculation buffer and state are restored on every exit, including exceptions,
    // so nested calls are safe.
    TRecordBuffer *saved = calcBuffer_;
    calcBuffer_ = &buffer;
    const TDataSetState old = SetTempState(dsCalcFields);
    const platform::ScopeExit restore([&] {
        RestoreState(old);
        calcBuffer_ = saved;
    });
    ClearCalcFields(buffer);
    // Calculated fields are always cleared, but OnCalcFields fires only with AutoCalcFields on or
    // when called from dsEdit or dsInsert.
    if (AutoCalcFields || old == dsEdit || old == dsInsert)
        fire(OnCalcFields);
}

void TDataSet::First() {
    // Any pending edit or insert is posted or cancelled before moving.
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    InternalFirst();
    hasRecord_ = GetRecord(*active_, gmNext, true) == grOK;
    // Bof is set even when a record was found; Last mirrors this with Eof.
    bof_ = true;
    eof_ = !hasRecord_;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    ClearBuffers();
    InternalLast();
    hasRecord_ = GetRecord(*active_, gmPrior, true) == grOK;
    eof_ = true;
    bof_ = !hasRecord_;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    int moved = 0;
    // Nothing happens when already at the end in the moving direction. Example: MoveBy(3) with two
    // records ahead reads two, fails on the third, sets Eof and returns 2.
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        DoBeforeScroll();
        UpdateCursorPos();
        for (; distance > 0; --distance, ++moved)
            if (GetRecord(*active_, gmNext, true) != grOK) {
                eof_ = true;
                break;
            }
        for (; distance < 0; ++distance, --moved)
            if (GetRecord(*active_, gmPrior, true) != grOK) {
                bof_ = true;
                break;
            }
        if (moved != 0)
            DataEvent(deDataSetScroll, {nullptr, moved});
        DoAfterScroll();
    }
    return moved;
}

// The base does not know record numbers or counts and answers -1 until a descendant overrides.
int TDataSet::RecNo() { return -1; }

void TDataSet::SetRecNo(int /*value*/) {}

int TDataSet::RecordCount() { return -1; }

void TDataSet::Resync(TResyncMode mode) {
    // With rmExact the current record must be re-read or SRecordNotFound is raised. Otherwise the
    // current, next and prior records are tried in that order, and if all fail the dataset appears
    // empty. rmCenter is not handled here.
    if (mode & rmExact) {
        if (GetRecord(*active_, gmCurrent, true) != grOK)
            DatabaseError(msg::SRecordNotFound);
    } else if (GetRecord(*active_, gmCurrent, false) != grOK && GetRecord(*active_, gmNext, false) != grOK &&
               GetRecord(*active_, gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange);
        return;
    }
    hasRecord_ = true;
    bof_ = eof_ = false;
    DataEvent(deDataSetChange);
}

void TDataSet::InitRecord(TRecordBuffer &buffer) {
    InternalInitRecord(buffer);
    ClearCalcFields(buffer);
    SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::checkOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent &onError) {
    // The operation is retried until it succeeds or the handler picks daFail (rethrows the
    // original error) or daAbort (raises EAbort). Without a handler the action stays daFail.
    for (;;) {
        try {
            (this->*operation)();
            return;
        } catch (EDatabaseError &e) {
            TDataAction action = daFail;
            if (onError)
                onError(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw platform::EAbort("Operation abgebrochen");
        }
    }
}

void TDataSet::beginInsertAppend() {
    CheckBrowseMode();
    fire(BeforeInsert);
    DoBeforeScroll();
}

void TDataSet::endInsertAppend() {
    SetState(dsInsert);
    {
        // If OnNewRecord throws, the dataset returns to browse mode and re-reads the record before
        // the exception propagates.
        const platform::ScopeFail backToBrowse([this] {
            UpdateCursorPos();
            SetState(dsBrowse);
            Resync(0);
        });
        fire(OnNewRecord);
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a record the
    // user left untouched.
    modified_ = false;
    DataEvent(deDataSetChange);
    fire(AfterInsert);
    DoAfterScroll();
}

void TDataSet::Append() {
    beginInsertAppend();
    ClearBuffers();
    InitRecord(*active_);
    // The appended record is flagged as past the end and the cursor moves to the last record.
    SetBookmarkFlag(*active_, bfEOF);
    hasRecord_ = true;
    bof_ = eof_ = false;
    InternalLast();
    endInsertAppend();
}

void TDataSet::Insert() {
    beginInsertAppend();
    UpdateCursorPos();
    InitRecord(*active_);
    hasRecord_ = true;
    bof_ = eof_ = false;
    endInsertAppend();
}

void TDataSet::Edit() {
    // Editing while already editing is a no-op, and an empty dataset inserts instead.
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    if (!hasRecord_)
        return Insert();
    CheckActive();
    fire(BeforeEdit);
    UpdateCursorPos();
    checkOperation(&TDataSet::InternalEdit, OnEditError);
    // Runs while still in dsBrowse, so OnCalcFields fires here only with AutoCalcFields on.
    GetCalcFields(*active_);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    fire(AfterEdit);
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
        DatabaseError(msg::SNotEditing);
    // Lets the bound controls write their pending values into the fields.
    DataEvent(deUpdateRecord);
}

void TDataSet::Post() {
    UpdateRecord();
    // In dsSetKey the values are only written back; nothing is posted.
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    fire(BeforePost);
    for (auto &f : fields_)
        if (f->Required && !f->ReadOnly && f->FieldKind() == fkData && f->IsNull())
            DatabaseErrorFmt(msg::SFieldRequired, f->DisplayName());
    checkOperation(&TDataSet::InternalPost, OnPostError);
    SetState(dsBrowse);
    Resync(0);
    fire(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEvent(deCheckBrowseMode);
    fire(BeforeCancel);
    UpdateCursorPos();
    // An inserted record has nothing to undo internally; the following Resync drops it.
    if (state_ == dsEdit)
        InternalCancel();
    SetState(dsBrowse);
    Resync(0);
    fire(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting in insert or set-key mode cancels instead.
    if (state_ == dsInsert || state_ == dsSetKey)
        return Cancel();
    if (!hasRecord_)
        DatabaseError(msg::SDataSetEmpty);
    DataEvent(deCheckBrowseMode);
    fire(BeforeDelete);
    DoBeforeScroll();
    UpdateCursorPos();
    checkOperation(&TDataSet::InternalDelete, OnDeleteError);
    SetState(dsBrowse);
    Resync(0);
    fire(AfterDelete);
    DoAfterScroll();
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode);
    switch (state_) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
        break;
    case dsSetKey: Post(); break;
    default: break;
    }
}

TBookmark TDataSet::GetBookmark() {
    TBookmark bookmark;
    // The bookmark stays empty outside browse and edit, without a record, or when the record is
    // not flagged bfCurrent, as with an inserted one.
    if ((state_ == dsBrowse || state_ == dsEdit) && hasRecord_ && GetBookmarkFlag(*active_) == bfCurrent) {
        bookmark.resize(static_cast<std::size_t>(BookmarkSize()));
        GetBookmarkData(*active_, bookmark);
    }
    return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark) {
    // An empty bookmark is ignored, and no scroll events fire.
    if (bookmark.empty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(bookmark);
    Resync(rmExact | rmCenter);
    DoAfterScroll();
}

// These base versions treat no bookmark as valid, compare all bookmarks as equal and never locate
// a record.
bool TDataSet::BookmarkValid(const TBookmark & /*bookmark*/) { return false; }

int TDataSet::CompareBookmarks(const TBookmark & /*a*/, const TBookmark & /*b*/) { return 0; }

bool TDataSet::Locate(std::string_view, std::string_view, TLocateOptions) { return false; }

}  // namespace foundation
