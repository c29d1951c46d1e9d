#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/dataset/field_types.h"
#include "platform/date_time.h"

namespace foundation {

class TDataSet;

enum TFieldKind : std::uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// One field definition: what a default field is made from.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
};

// The dataset's field definitions, in field order.
class TFieldDefs {
public:
    TFieldDef &Add(std::string name, TFieldType type, int size = 0, bool required = false);
    void Delete(int index);
    void Clear() { defs_.clear(); }
    int Count() const { return static_cast<int>(defs_.size()); }
    TFieldDef &operator[](int index) { return defs_.at(static_cast<std::size_t>(index)); }
    const TFieldDef &operator[](int index) const { return defs_.at(static_cast<std::size_t>(index)); }
    // Index of the definition with that name (letter case ignored), -1 when absent.
    int IndexOf(std::string_view name) const;

private:
    std::vector<TFieldDef> defs_;
};

// A field of a dataset: reads and writes one value of the active record. Values of string
// types are UTF-8; a string field's Size counts bytes (cut at a character boundary), which
// holds any Linux file name (255 bytes) in the usual FILENAME field of size 255.
class TField {
public:
    TField(std::string fieldName, TFieldType dataType, int size = 0, TFieldKind kind = fkData);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    const std::string &FieldName() const { return name_; }
    const std::string &DisplayName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    // 1-based number of the field's definition; below 1 for calculated and lookup fields.
    int FieldNo() const { return fieldNo_; }
    TDataSet *DataSet() const { return dataSet_; }
    bool IsBlob() const { return IsBlobFieldType(type_); }
    // Width of the value in a record (FieldDataSize).
    int DataSize() const { return FieldDataSize(type_, size_); }

    bool ReadOnly = false;
    bool Required = false;

    bool IsNull() const;
    void Clear();

    std::string AsString() const;
    void SetAsString(std::string_view text);
    // The text of the field as the user edits it (the same as AsString here).
    std::string Text() const { return AsString(); }
    void SetText(std::string_view text) { SetAsString(text); }
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t value);
    std::int64_t AsLargeInt() const;
    void SetAsLargeInt(std::int64_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    platform::TDateTime AsDateTime() const;
    void SetAsDateTime(platform::TDateTime value);
    // A currency or BCD amount; stored scaled by 10000 as a 64-bit integer.
    double AsCurrency() const;
    void SetAsCurrency(double amount);
    std::int64_t AsCurrencyScaled() const;
    void SetAsCurrencyScaled(std::int64_t scaled);
    // Takes Source's value (null included), converted to this field's type.
    void AssignValue(const TField &source);

    // Raw value access through the dataset (the value bytes of FieldDataSize).
    bool GetData(void *buffer) const;
    void SetData(const void *buffer);

private:
    friend class TDataSet;
    friend class TVirtualDataSet;
    friend class TCustomDataProvider;
    friend class TMemBlobStream;

    std::int64_t integerValue() const;
    void setIntegerValue(std::int64_t value);
    void setTextValue(std::string_view text);

    std::string name_;
    TFieldType type_;
    int size_;
    TFieldKind kind_;
    int fieldNo_ = 0;
    TDataSet *dataSet_ = nullptr;
    // Layout within a record buffer, set when the dataset binds its fields.
    int offset_ = 0;     // data fields: offset in the data area; calculated: in the calculated area
    int blobIndex_ = -1;  // blob fields: index of the string slot
};

// Date and time texts as the German system writes them: "dd.mm.yyyy", "hh:nn:ss".
std::string FormatDateTimeText(TFieldType type, platform::TDateTime value);
// Reads such a text back; false when it is no date, time or date-time of that type.
bool ParseDateTimeText(TFieldType type, std::string_view text, platform::TDateTime &value);
// A number in a text, with "." or "," as the decimal separator; false when it is none.
bool ParseFloatText(std::string_view text, double &value);
// Longest prefix of text of at most maxBytes bytes that does not cut a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace foundation
