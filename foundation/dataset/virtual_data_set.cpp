/*
 * An in-memory dataset that keeps each field's value in a flat record buffer and hands navigation,
 * posting, deletion and record counts to a provider made in the constructor. Each stored non-blob
 * field takes a presence byte followed by its value, and blobs live in string slots; calculated
 * fields follow the stored ones, and a 9-byte info block (an 8-byte bookmark plus a flag byte)
 * comes last. OpenCursor must build the layout before InternalOpen binds fields to it and fixes
 * the calculated and info offsets. Field reads and writes go through GetActiveRecBuf, which picks
 * the buffer by dataset state. Stream saves and loads drive a format through its Begin, Records
 * and End calls with the target stream set for that call only.
 */
#include "foundation/dataset/virtual_data_set.h"

#include <algorithm>
#include <cstring>

#include "foundation/dataset/field_helper.h"
#include "foundation/dataset/mem_blob_stream.h"
#include "foundation/dataset/record_store.h"
#include "foundation/dataset/record_stream_format.h"
#include "platform/case_fold.h"
#include "platform/scope_exit.h"

namespace foundation {

namespace {

// The 8-byte InfoBlock followed by one bookmark-flag byte at offset 8.
constexpr int kInfoSize = 9;

struct InfoBlock {
    std::int32_t id;
    std::int32_t index;
};

// States in which SetFieldData accepts a write at all; stored fields are narrowed further there.
bool fieldStateAllowsWrite(TDataSetState s) {
    return s == dsEdit || s == dsInsert || s == dsSetKey || s == dsCalcFields || s == dsFilter || s == dsNewValue ||
           s == dsInternalCalc;
}

}  // namespace

TVirtualDataSet::TVirtualDataSet() : provider_(nullptr) { provider_ = CreateProvider(); }

TVirtualDataSet::~TVirtualDataSet() {
    if (Active()) {
        try {
            Close();
        } catch (...) {
        }
    }
}

std::unique_ptr<TCustomDataProvider> TVirtualDataSet::CreateProvider() { return std::make_unique<TDataProvider>(*this); }

bool TVirtualDataSet::IsProviderLocked() { return provider_->IsLocked(); }

// Browse without an active record, and every state not listed (for example dsSetKey or
// dsNewValue), yield false. Filter state shows the unpacked stored record with a null Buffer.
bool TVirtualDataSet::GetActiveRecBuf(TRecBufView &view) {
    TRecordBuffer *buffer = nullptr;
    switch (State()) {
    case dsBrowse:
        if (HasActiveRecord())
            buffer = ActiveBuffer();
        break;
    case dsEdit:
    case dsInsert: buffer = ActiveBuffer(); break;
    case dsCalcFields: buffer = CalcBuffer(); break;
    case dsFilter:
        if (!filterRecord_)
            return false;
        view = {filterBuffer_->Bytes.data(), filterBuffer_->Slots.data(), nullptr};
        return true;
    default: break;
    }
    if (!buffer)
        return false;
    view = {buffer->Bytes.data(), buffer->Slots.data(), buffer};
    return true;
}

// Field definitions are derived from the persistent fields only when none exist. Unsupported data
// fields are rejected before that derivation.
void TVirtualDataSet::InitFieldLayout() {
    if (FieldDefs().Count() == 0) {
        for (int i = 0; i < FieldCount(); ++i) {
            const TField &f = Fields(i);
            if (f.FieldKind() == fkData && !IsSupportedFieldType(f.DataType()))
                DatabaseErrorFmt(msg::SUnknownFieldType, f.DisplayName());
        }
        InitFieldDefsFromFields();
    }
    packing_.Clear();
    int offset = 0;
    int blobs = 0;
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef &def = FieldDefs()[i];
        if (!IsSupportedFieldType(def.DataType))
            DatabaseErrorFmt(msg::SUnknownFieldType, def.Name);
        // The limit is checked against the field's start, so the last field may extend past 65535.
        if (offset > 0xFFFF)
            DatabaseErrorFmt(msg::SUnknownFieldType, def.Name);
        // Example: a 4-byte field at offset 0 advances offset to 5 (presence byte plus value). A
        // blob then takes slot 0 and adds no bytes, leaving dataSize_ at 5.
        const auto width = static_cast<std::uint32_t>(FieldDataSize(def.DataType, def.Size));
        if (IsBlobFieldType(def.DataType)) {
            packing_.Add(TRecordPacking::TKind::Blob, static_cast<std::uint32_t>(offset), 0, blobs++);
        } else {
            const auto kind = IsTextFieldType(def.DataType) ? TRecordPacking::TKind::Text : TRecordPacking::TKind::Fixed;
            packing_.Add(kind, static_cast<std::uint32_t>(offset), width, -1);
            offset += static_cast<int>(width) + 1;
        }
    }
    dataSize_ = offset;
    blobCount_ = blobs;
}

void TVirtualDataSet::OpenCursor(bool infoQuery) {
    // An info query keeps the existing field definitions and layout.
    if (!infoQuery) {
        if (FieldCount() > 0)
            FieldDefs().Clear();
        InitFieldLayout();
    }
    cursorOpen_ = true;
    // cursorOpen_ falls back to false only when the base open throws.
    const platform::ScopeFail closed([this] { cursorOpen_ = false; });
    TDataSet::OpenCursor(infoQuery);
}

void TVirtualDataSet::BindFields(bool binding) {
    TDataSet::BindFields(binding);
    if (!binding)
        return;
    for (int i = 0; i < FieldCount(); ++i) {
        TField &f = Fields(i);
        // Only stored fields (FieldNo 1 and up) take their place from the packing. A calculated
        // field's offset_ counts from calcOffset_, as fieldValue adds it.
        if (f.FieldNo() >= 1) {
            const TRecordPacking::TSlot &slot = packing_.Slot(f.FieldNo() - 1);
            f.offset_ = static_cast<int>(slot.Offset);
            f.blobIndex_ = slot.BlobIndex;
        }
    }
}

void TVirtualDataSet::InternalOpen() {
    fieldHelper_ = std::make_unique<TFieldHelper>();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
    // Example: with dataSize_ 26 and 10 bytes of calculated fields, calculated values start at 26,
    // the info block at 36, and each buffer is 45 bytes.
    calcOffset_ = dataSize_;
    infoOffset_ = dataSize_ + CalcFieldsSize();
    provider_->First();
}

// Fields are unbound before default fields are destroyed, and the provider's records are dropped
// with the cursor.
void TVirtualDataSet::InternalClose() {
    fieldHelper_.reset();
    filterBuffer_.reset();
    provider_->Clear();
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    cursorOpen_ = false;
}

std::unique_ptr<TRecordBuffer> TVirtualDataSet::AllocRecordBuffer() {
    auto buffer = std::make_unique<TRecordBuffer>();
    // All bytes start at zero, so every value starts with its presence byte cleared.
    buffer->Bytes.assign(static_cast<std::size_t>(infoOffset_ + kInfoSize), 0);
    buffer->Slots.resize(static_cast<std::size_t>(blobCount_));
    return buffer;
}

void TVirtualDataSet::InternalInitRecord(TRecordBuffer &buffer) {
    std::fill(buffer.Bytes.begin(), buffer.Bytes.end(), 0);
    for (std::string &slot : buffer.Slots)
        slot.clear();
}

void TVirtualDataSet::InitRecord(TRecordBuffer &buffer) {
    TDataSet::InitRecord(buffer);
    // A new record's bookmark holds -2 in both halves, and its flag marks it as inserted.
    const InfoBlock info{-2, -2};
    std::memcpy(buffer.Bytes.data() + infoOffset_, &info, sizeof info);
    buffer.Bytes[static_cast<std::size_t>(infoOffset_ + 8)] = bfInserted;
}

TGetResult TVirtualDataSet::GetRecord(TRecordBuffer &buffer, TGetMode mode, bool /*doCheck*/) {
    return provider_->GetRecord(buffer, mode);
}

void TVirtualDataSet::GetBookmarkData(const TRecordBuffer &buffer, TBookmark &data) {
    // The bookmark is the 8-byte InfoBlock copied out of the buffer; the flag byte is not part of
    // it.
    data.assign(buffer.Bytes.begin() + infoOffset_, buffer.Bytes.begin() + infoOffset_ + 8);
}

TBookmarkFlag TVirtualDataSet::GetBookmarkFlag(const TRecordBuffer &buffer) {
    return static_cast<TBookmarkFlag>(buffer.Bytes[static_cast<std::size_t>(infoOffset_ + 8)]);
}

void TVirtualDataSet::SetBookmarkFlag(TRecordBuffer &buffer, TBookmarkFlag flag) {
    buffer.Bytes[static_cast<std::size_t>(infoOffset_ + 8)] = flag;
}

void TVirtualDataSet::InternalGotoBookmark(const TBookmark &bookmark) {
    // A bookmark the provider cannot resolve leaves the position unchanged.
    const int index = provider_->ResolveBookmark(bookmark);
    if (index >= 0)
        provider_->SetCurrentIndex(index);
}

void TVirtualDataSet::InternalSetToRecord(TRecordBuffer &buffer) {
    TBookmark bookmark;
    GetBookmarkData(buffer, bookmark);
    InternalGotoBookmark(bookmark);
}

void TVirtualDataSet::InternalFirst() { provider_->First(); }
void TVirtualDataSet::InternalLast() { provider_->Last(); }
void TVirtualDataSet::InternalPost() { provider_->PostRecord(); }
void TVirtualDataSet::InternalDelete() { provider_->DeleteCurrent(); }

void TVirtualDataSet::ClearCalcFields(TRecordBuffer &buffer) {
    std::fill_n(buffer.Bytes.begin() + calcOffset_, CalcFieldsSize(), 0);
}

int TVirtualDataSet::RecNo() { return provider_->GetRecNo(); }

void TVirtualDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    provider_->SetRecNo(value);
}

int TVirtualDataSet::RecordCount() { return provider_->GetRecordCount(); }

void TVirtualDataSet::SetRecordCount(int value) { provider_->SetRecordCount(value); }

void TVirtualDataSet::Resync(TResyncMode mode) {
    provider_->ResyncMode = mode;
    // The mode is visible to the provider only while the base Resync runs, and it is reset even if
    // that throws.
    const platform::ScopeExit reset([this] { provider_->ResyncMode = 0; });
    TDataSet::Resync(mode);
}

bool TVirtualDataSet::BookmarkValid(const TBookmark &bookmark) {
    // False while the cursor is closed, for an empty bookmark, or when the provider cannot resolve
    // it.
    return cursorOpen_ && !bookmark.empty() && provider_->ResolveBookmark(bookmark) >= 0;
}

int TVirtualDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) {
    // Empty bookmarks sort before non-empty ones, and two empty bookmarks are equal.
    if (a.empty() || b.empty())
        return a.empty() && b.empty() ? 0 : a.empty() ? -1 : 1;
    auto indexOf = [this](const TBookmark &bm) {
        const int resolved = provider_->ResolveBookmark(bm);
        if (resolved >= 0)
            return resolved;
        // For an unresolved bookmark, the stored index half of the InfoBlock is used. A short
        // bookmark copies only its own bytes and leaves the rest zero.
        InfoBlock info{};
        std::memcpy(&info, bm.data(), std::min(bm.size(), sizeof info));
        return static_cast<int>(info.index);
    };
    const int ia = indexOf(a), ib = indexOf(b);
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

void TVirtualDataSet::setFilterRecord(const TRecordData *record) {
    // With a null record, only the flag is cleared; the buffer and its old contents stay for the
    // next call.
    filterRecord_ = record != nullptr;
    if (!record)
        return;
    if (!filterBuffer_)
        filterBuffer_ = AllocRecordBuffer();
    packing_.Unpack(record->Packed(), filterBuffer_->Bytes.data(), filterBuffer_->Slots.data());
}

std::uint8_t *TVirtualDataSet::fieldValue(const TRecBufView &view, const TField &field) const {
    // Calculated fields (FieldNo below 1) are read from the calculated area of the buffer.
    return view.Bytes + (field.FieldNo() < 1 ? calcOffset_ : 0) + field.offset_;
}

bool TVirtualDataSet::GetFieldData(const TField &field, void *buffer) {
    TRecBufView view;
    if (!GetActiveRecBuf(view))
        return false;
    // Calculated fields can be read only in browse, edit, insert and calc-fields states.
    if (field.FieldNo() < 1) {
        const TDataSetState s = State();
        if (s != dsBrowse && s != dsEdit && s != dsInsert && s != dsCalcFields)
            return false;
    } else if (field.IsBlob()) {
        // A blob reports presence only, and only when no buffer is given; a non-empty slot counts
        // as present.
        return !buffer && !view.Slots[field.blobIndex_].empty();
    }
    const std::uint8_t *p = fieldValue(view, field);
    bool present = p[0] != 0;
    // A stored text field whose first value byte is zero reads as null, so empty text is never
    // reported as present.
    if (present && field.FieldNo() >= 1 && IsTextFieldType(field.DataType()) && p[1] == 0)
        present = false;
    if (present && buffer)
        std::memcpy(buffer, p + 1, static_cast<std::size_t>(field.DataSize()));
    return present;
}

void TVirtualDataSet::SetFieldData(TField &field, const void *buffer) {
    const TDataSetState s = State();
    if (!fieldStateAllowsWrite(s))
        DatabaseError(msg::SNotEditing);
    TRecBufView view;
    if (!GetActiveRecBuf(view))
        return;
    if (field.FieldNo() >= 1) {
        // Stored fields can be written only in edit, insert and set-key states. Read-only fields
        // still accept values while LoadingRecords is set or in set-key state.
        if (s == dsCalcFields || s == dsFilter)
            DatabaseError(msg::SNotEditing);
        if (!LoadingRecords && field.ReadOnly && s != dsSetKey && s != dsFilter)
            DatabaseErrorFmt(msg::SFieldReadOnly, field.DisplayName());
    }
    // Internal calculated fields never touch the buffer, yet they still raise the change event
    // below.
    if (field.FieldKind() != fkInternalCalc) {
        std::uint8_t *p = fieldValue(view, field);
        const auto size = static_cast<std::size_t>(field.DataSize());
        // A null buffer clears the presence byte and zeroes the value bytes.
        p[0] = buffer ? 1 : 0;
        if (buffer)
            std::memcpy(p + 1, buffer, size);
        else
            std::memset(p + 1, 0, size);
    }
    if (s != dsCalcFields && s != dsFilter && s != dsNewValue)
        DataEvent(deFieldChange, {&field, 0});
}

std::string TVirtualDataSet::GetBlobText(const TField &field) {
    if (field.blobIndex_ < 0)
        return {};
    TRecBufView view;
    // With no active buffer, the value comes from the provider's stored record instead.
    if (GetActiveRecBuf(view))
        return view.Slots[field.blobIndex_];
    return provider_->ReadStoredString(field);
}

void TVirtualDataSet::SetBlobText(TField &field, std::string_view text) {
    TRecBufView view;
    if (field.blobIndex_ < 0 || !GetActiveRecBuf(view))
        return;
    // A missing blob slot or a missing active buffer makes this a silent no-op; the read-only and
    // state checks apply only after that.
    if (!LoadingRecords && field.ReadOnly)
        DatabaseErrorFmt(msg::SFieldReadOnly, field.DisplayName());
    if (State() != dsEdit && State() != dsInsert)
        DatabaseError(msg::SNotEditing);
    view.Slots[field.blobIndex_].assign(text);
    DataEvent(deFieldChange, {&field, 0});
}

std::unique_ptr<platform::TStream> TVirtualDataSet::CreateBlobStream(TField &field, TBlobStreamMode mode) {
    return std::make_unique<TMemBlobStream>(field, mode);
}

// Names resolve through the cache only while open: it is made afresh at every open, so it never
// hands out a field of an earlier open.
TField *TVirtualDataSet::FindField(std::string_view name) {
    if (!fieldHelper_)
        return TDataSet::FindField(name);
    std::string key = platform::AnsiLowerCase(name);
    if (TTreeItem *item = fieldHelper_->Find(key); item && item->Field)
        return item->Field;
    TField *field = TDataSet::FindField(name);
    // A name that is not found is cached as a null entry. Later lookups of it ask the base class
    // again and never replace that entry.
    if (!fieldHelper_->Find(key))
        fieldHelper_->Add(std::move(key), field);
    return field;
}

TField &TVirtualDataSet::FieldByName(std::string_view name) {
    TField *f = FindField(name);
    if (!f)
        DatabaseErrorFmt(msg::SFieldNotFound, std::string(name));
    return *f;
}

void TVirtualDataSet::EmptyDataSet() {
    if (!Active())
        return;
    // A pending edit or insert is posted before the records are cleared.
    CheckBrowseMode();
    provider_->Clear();
    ClearBuffers();
    DataEvent(deDataSetChange);
}

// A pending edit or insert is posted first: the batch would otherwise drop it unseen.
void TVirtualDataSet::DeleteRecords(TDeleteList &list) {
    CheckBrowseMode();
    provider_->DeleteIndexes(list);
    // Browse state is forced before resyncing, so the cursor reloads from the provider's remaining
    // records.
    SetState(dsBrowse);
    Resync(0);
    DoAfterDelete();
    DoAfterScroll();
}

void TVirtualDataSet::CopyStructure(TDataSet *source) {
    CheckInactive();
    DestroyFields();
    if (!source)
        return;
    FieldDefs().Clear();
    for (int i = 0; i < source->FieldDefs().Count(); ++i) {
        const TFieldDef &def = source->FieldDefs()[i];
        // Unsupported field types are dropped silently, and every copied definition is marked not
        // required.
        if (IsSupportedFieldType(def.DataType))
            FieldDefs().Add(def.Name, def.DataType, def.Size, false);
    }
}

void TVirtualDataSet::CopyFrom(TDataSet &source) {
    EmptyDataSet();
    Close();
    FieldDefs().Clear();
    CopyStructure(&source);
    Open();
    LoadingRecords = true;
    // Unwound in reverse: loading ends before a failed record is cancelled.
    const platform::ScopeFail cancel([this] { Cancel(); });
    const platform::ScopeExit loaded([this] { LoadingRecords = false; });
    Append();
    // Fields are matched by name, so source fields with no same-named target are ignored. The loop
    // also stops at the smaller field count.
    for (int i = 0; i < FieldCount() && i < source.FieldCount(); ++i) {
        TField &target = Fields(i);
        TField *from = source.FindField(target.FieldName());
        if (from)
            target.AssignValue(*from);
    }
    Post();
}

void TVirtualDataSet::SetOwnedStreamFormat(std::unique_ptr<TCustomStreamFormat> format) {
    // Replacing the owned format frees the previous one, and StreamFormat is repointed to the new
    // one.
    ownedFormat_ = std::move(format);
    StreamFormat = ownedFormat_.get();
}

namespace {

// The format's stream belongs to one call only.
struct ReleaseTarget {
    TCustomStreamFormat &format;
    ~ReleaseTarget() { format.TargetStream = nullptr; }
};

}  // namespace

int TVirtualDataSet::LoadFromStream(platform::TStream &stream, TCustomStreamFormat &format) {
    // Reading always starts from the stream's beginning, whatever its current position.
    stream.SetPosition(0);
    format.TargetStream = &stream;
    // Declared after the assignment, so TargetStream is cleared on every exit, including a throw
    // from EndLoad.
    const ReleaseTarget release{format};
    int count = 0;
    try {
        format.BeginLoad(*this);
        // EndLoad runs on both the success and failure paths, so a format can rely on it to undo
        // BeginLoad.
        count = format.ReadRecords(*this);
    } catch (...) {
        try {
            format.EndLoad(*this);
        } catch (...) {
            // The read error is the one to report.
        }
        throw;
    }
    format.EndLoad(*this);
    return count;
}

void TVirtualDataSet::SaveToStream(platform::TStream &stream) {
    // Without a default format, the call fails with the closed-dataset error.
    if (!StreamFormat)
        DatabaseError(msg::SDataSetClosed);
    SaveToStream(stream, *StreamFormat);
}

void TVirtualDataSet::SaveToStream(platform::TStream &stream, TCustomStreamFormat &format) {
    // An inactive dataset fails before the format sees the stream.
    CheckActive();
    format.TargetStream = &stream;
    const ReleaseTarget release{format};
    try {
        format.BeginSave(*this);
        format.SaveRecords(*this);
    } catch (...) {
        try {
            format.EndSave(*this);
        } catch (...) {
            // The save error is the one to report.
        }
        throw;
    }
    format.EndSave(*this);
}

}  // namespace foundation
