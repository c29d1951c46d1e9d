// Locate and the record walks behind it, and ordering the records.
#include <algorithm>
#include <cstring>

#include "foundation/dataset/record_store.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/case_fold.h"

namespace foundation {

namespace {

// Splits comma text: values separated by commas, a value in double quotes may hold commas
// ("" is a quote inside it). Blanks stay part of the values.
std::vector<std::string> splitCommaText(std::string_view text) {
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            values.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (any)
        values.push_back(std::move(current));
    return values;
}

bool isBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

bool textEquals(std::string_view a, std::string_view b, TLocateOptions options) {
    return (options & loCaseInsensitive) ? platform::SameText(a, b) : a == b;
}

int keyFieldCount(std::string_view keyFields, int fieldCount) {
    if (keyFields == "*")
        return fieldCount;
    int n = 0;
    std::size_t pos = 0;
    while (pos <= keyFields.size()) {
        std::size_t end = std::min(keyFields.find(';', pos), keyFields.size());
        if (!isBlank(keyFields.substr(pos, end - pos)))
            ++n;
        pos = end + 1;
    }
    return n;
}

}  // namespace

bool TVirtualDataSet::matchFieldValue(const TField &field, const std::string &value, TLocateOptions options) {
    switch (field.DataType()) {
    case ftString:
    case ftBlob:
    case ftMemo:
    case ftFixedChar:
    case ftWideString: {
        std::string scratch;
        const std::string_view text = fieldText(field, scratch);
        if (options & loPartialKey)
            return !text.empty() && !value.empty() &&
                   platform::AnsiUpperCase(text).find(platform::AnsiUpperCase(value)) != std::string::npos;
        return textEquals(text, value, options);
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBytes:
    case ftAutoInc:
    case ftLargeint: {
        std::string text = field.AsString();
        if (options & loPartialKey)
            text.resize(std::min(text.size(), value.size()));
        return textEquals(text, value, options);
    }
    case ftBoolean: {
        const std::string v = platform::AnsiLowerCase(value);
        return field.AsBoolean() == (v == "true" || v == "1");
    }
    case ftFloat:
    case ftCurrency: {
        double number = 0;
        if (!ParseFloatText(value, number))
            number = 0;
        return field.AsFloat() == number;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        platform::TDateTime dt = 0;
        return !field.IsNull() && ParseDateTimeText(field.DataType(), value, dt) && field.AsDateTime() == dt;
    }
    default: return false;
    }
}

// The text of a string field without copying it out of the record; other fields through AsString.
std::string_view TVirtualDataSet::fieldText(const TField &field, std::string &scratch) {
    TRecBufView view;
    if (field.FieldNo() < 1 || !IsTextFieldType(field.DataType()) || !GetActiveRecBuf(view)) {
        scratch = field.AsString();
        return scratch;
    }
    const std::uint8_t *p = fieldValue(view, field);
    if (p[0] == 0)
        return {};
    const char *text = reinterpret_cast<const char *>(p + 1);
    return std::string_view(text, ::strnlen(text, static_cast<std::size_t>(field.DataSize())));
}

bool TVirtualDataSet::matchRecord(const std::vector<TField *> &fields, const std::vector<std::string> &values,
                                  TLocateOptions options) {
    auto anyField = [&](const std::string &value) {
        return std::any_of(fields.begin(), fields.end(),
                           [&](const TField *f) { return matchFieldValue(*f, value, options); });
    };
    if (values.empty())
        return anyField(std::string());
    return std::all_of(values.begin(), values.end(), anyField);
}

// Stored records are tested in place, through the filter state, so a search copies no record;
// only the match becomes the active record. Key fields that are calculated need the real
// buffers and walk the cursor instead.
bool TVirtualDataSet::SearchRecords(std::string_view keyFields, const std::vector<std::string> &keyValues,
                                    TLocateOptions options) {
    CheckBrowseMode();
    if (IsEmpty())
        return false;
    std::vector<TField *> fields;
    if (keyFields == "*") {
        for (int i = 0; i < FieldCount(); ++i)
            fields.push_back(&Fields(i));
    } else {
        fields = GetFieldList(keyFields);
    }
    bool found = false;
    {
        TControlsDisabler controls(*this);
        const bool storedOnly =
            std::all_of(fields.begin(), fields.end(), [](const TField *f) { return f->FieldNo() >= 1; });
        if (storedOnly) {
            int match = -1;
            const TDataSetState old = SetTempState(dsFilter);
            try {
                for (int i = 0; i < provider_->GetRecordCount() && match < 0; ++i) {
                    filterRecord_ = &provider_->Records(i);
                    if (matchRecord(fields, keyValues, options))
                        match = i;
                }
            } catch (...) {
                filterRecord_ = nullptr;
                RestoreState(old);
                throw;
            }
            filterRecord_ = nullptr;
            RestoreState(old);
            if (match >= 0) {
                provider_->SetCurrentIndex(match);
                Resync(rmExact);
                found = true;
            }
        } else {
            const TBookmark saved = GetBookmark();
            InternalFirst();
            while (!found && GetRecord(*ActiveBuffer(), gmNext, true) == grOK)
                found = matchRecord(fields, keyValues, options);
            if (!found) {
                if (BookmarkValid(saved))
                    InternalGotoBookmark(saved);
                Resync(0);
            } else {
                Resync(rmExact);
            }
        }
    }
    if (AfterScroll)
        AfterScroll(*this);
    return found;
}

bool TVirtualDataSet::Locate(std::string_view keyFields, std::string_view keyValues, TLocateOptions options) {
    std::vector<std::string> values;
    if (!isBlank(keyValues)) {
        if (keyFieldCount(keyFields, FieldCount()) > 1)
            values = splitCommaText(keyValues);
        else
            values.emplace_back(keyValues);
    }
    return Locate(keyFields, values, options);
}

bool TVirtualDataSet::Locate(std::string_view keyFields, const std::vector<std::string> &keyValues,
                             TLocateOptions options) {
    DoBeforeScroll();
    const bool found = SearchRecords(keyFields, keyValues, options);
    if (found) {
        DataEvent(deDataSetChange);
        DoAfterScroll();
    }
    return found;
}

int TVirtualDataSet::CompareRecordField(const TField &field, const TRecordData &a, const TRecordData &b) {
    if (IsTextFieldType(field.DataType()) && field.FieldNo() >= 1) {
        auto text = [&](const TRecordData &r) {
            const std::uint8_t *p = r.Data.data() + field.offset_;
            return p[0] ? std::string_view(reinterpret_cast<const char *>(p + 1)) : std::string_view();
        };
        const int c = text(a).compare(text(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Other types compare by their values, read through the filter state.
    const TDataSetState old = SetTempState(dsFilter);
    int c = 0;
    try {
        filterRecord_ = const_cast<TRecordData *>(&a);
        if (field.IsBlob()) {
            const std::string ta = field.AsString();
            filterRecord_ = const_cast<TRecordData *>(&b);
            c = ta.compare(field.AsString());
        } else {
            const double va = field.AsFloat();
            filterRecord_ = const_cast<TRecordData *>(&b);
            const double vb = field.AsFloat();
            c = va < vb ? -1 : va > vb ? 1 : 0;
        }
    } catch (...) {
        filterRecord_ = nullptr;
        RestoreState(old);
        throw;
    }
    filterRecord_ = nullptr;
    RestoreState(old);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void TVirtualDataSet::SortRecords(
    const std::function<int(TVirtualDataSet &, const TRecordData &, const TRecordData &)> &compare) {
    CheckBrowseMode();
    const TBookmark current = GetBookmark();
    provider_->SortRecords([&](const TRecordData &a, const TRecordData &b) { return compare(*this, a, b); });
    InternalGotoBookmark(current);
    Resync(0);
}

}  // namespace foundation
