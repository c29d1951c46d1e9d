// Locate and the record walks behind it, and ordering the records.
#include <algorithm>
#include <cstring>

#include "foundation/dataset/record_store.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/case_fold.h"
#include "platform/scope_exit.h"

namespace foundation {

namespace {

constexpr std::size_t kPrefetchAhead = 8;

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

// Types whose value is compared as text.
bool isTextKey(TFieldType type) {
    return type == ftString || type == ftBlob || type == ftMemo || type == ftFixedChar || type == ftWideString;
}

// One value of the key text, with its upper-case form made once for the whole search.
struct SearchKey {
    std::string value;
    std::string upper;
};

bool matchText(std::string_view text, const SearchKey &key, TLocateOptions options) {
    if (options & loPartialKey)
        return !text.empty() && !key.value.empty() && platform::AnsiUpperCase(text).find(key.upper) != std::string::npos;
    return textEquals(text, key.value, options);
}

// The other types, read through the field.
bool matchValue(const TField &field, const std::string &value, TLocateOptions options) {
    switch (field.DataType()) {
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

// A record matches when every key value matches at least one key field; with no values, when
// some key field matches the empty text. Text is given by textOf, other values come through
// the fields once prepare() has shown them the record.
template <typename TextOf, typename Prepare>
bool matchRecord(const std::vector<TField *> &fields, const std::vector<SearchKey> &keys, TLocateOptions options,
                 TextOf textOf, Prepare prepare) {
    bool prepared = false;
    auto matches = [&](const TField &field, const SearchKey &key) {
        if (isTextKey(field.DataType()))
            return matchText(textOf(field), key, options);
        if (!prepared) {
            prepare();
            prepared = true;
        }
        return matchValue(field, key.value, options);
    };
    auto anyField = [&](const SearchKey &key) {
        return std::any_of(fields.begin(), fields.end(), [&](const TField *f) { return matches(*f, key); });
    };
    if (keys.empty())
        return anyField(SearchKey{});
    return std::all_of(keys.begin(), keys.end(), anyField);
}

// The first stored record that matches, -1 when none. Text fields are read from the packed
// bytes; other fields through show(record), which unpacks it for the filter state.
template <typename Show>
int findStored(const TRecordPacking &packing, std::span<const TRecordData> records, const std::vector<TField *> &fields,
               const std::vector<SearchKey> &keys, TLocateOptions options, Show show) {
    if (fields.size() == 1 && keys.size() == 1 && isTextKey(fields[0]->DataType()) &&
        (options & (loPartialKey | loCaseInsensitive)) == 0) {
        // The explorer's search (a name, exactly): one comparison per record.
        const int index = fields[0]->FieldNo() - 1;
        const std::string_view key = keys[0].value;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (packing.Find(records[i].Packed(), index).Bytes == key)
                return static_cast<int>(i);
        return -1;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Asking for later records' bytes early keeps several reads in flight.
        if (i + kPrefetchAhead < records.size())
            __builtin_prefetch(records[i + kPrefetchAhead].Packed().data());
        const TRecordData &record = records[i];
        auto textOf = [&](const TField &f) { return packing.Find(record.Packed(), f.FieldNo() - 1).Bytes; };
        if (matchRecord(fields, keys, options, textOf, [&] { show(record); }))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Stored records are tested in place: text fields straight from the packed bytes, other fields
// through the filter state on an unpacked copy, made only when such a field is asked. Only the
// match becomes the active record. Key fields that are calculated need the real buffers and walk
// the cursor instead.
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
    std::vector<SearchKey> keys;
    for (const std::string &value : keyValues)
        keys.push_back({value, (options & loPartialKey) ? platform::AnsiUpperCase(value) : std::string()});
    bool found = false;
    {
        TControlsDisabler controls(*this);
        const bool storedOnly =
            std::all_of(fields.begin(), fields.end(), [](const TField *f) { return f->FieldNo() >= 1; });
        if (storedOnly) {
            int match = -1;
            {
                const TDataSetState old = SetTempState(dsFilter);
                const platform::ScopeExit restore([&] {
                    setFilterRecord(nullptr);
                    RestoreState(old);
                });
                match = findStored(packing_, provider_->AllRecords(), fields, keys, options,
                                   [this](const TRecordData &record) { setFilterRecord(&record); });
            }
            if (match >= 0) {
                provider_->SetCurrentIndex(match);
                Resync(rmExact);
                found = true;
            }
        } else {
            const TBookmark saved = GetBookmark();
            InternalFirst();
            auto textOf = [](const TField &f) { return f.AsString(); };
            while (!found && GetRecord(*ActiveBuffer(), gmNext, true) == grOK)
                found = matchRecord(fields, keys, options, textOf, [] {});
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
    if (field.FieldNo() >= 1 && (IsTextFieldType(field.DataType()) || field.IsBlob())) {
        const int c = packing_.Find(a.Packed(), field.FieldNo() - 1).Bytes.compare(
            packing_.Find(b.Packed(), field.FieldNo() - 1).Bytes);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Other types compare by their values, read through the filter state.
    const TDataSetState old = SetTempState(dsFilter);
    const platform::ScopeExit restore([&] {
        setFilterRecord(nullptr);
        RestoreState(old);
    });
    setFilterRecord(&a);
    const double va = field.AsFloat();
    setFilterRecord(&b);
    const double vb = field.AsFloat();
    return va < vb ? -1 : va > vb ? 1 : 0;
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
