#include "foundation/dataset/field_types.h"

#include <array>

namespace foundation {

namespace {

// Value width per type: fixed bytes, or derived from the field's size.
enum class Width : std::uint8_t { Fixed, SizePlus1, Size, SizePlus2, TwiceSizePlus2, Blob, Refused };
struct TypeInfo {
    Width width;
    int bytes;
};

constexpr std::array<TypeInfo, ftGuid + 1> kTypes = {{
    {Width::Refused, 0},         // ftUnknown
    {Width::SizePlus1, 0},       // ftString
    {Width::Fixed, 2},           // ftSmallint
    {Width::Fixed, 4},           // ftInteger
    {Width::Fixed, 2},           // ftWord
    {Width::Fixed, 2},           // ftBoolean
    {Width::Fixed, 8},           // ftFloat
    {Width::Fixed, 8},           // ftCurrency
    {Width::Fixed, 34},          // ftBCD: only the first 8 bytes hold the value, as a currency
    {Width::Fixed, 4},           // ftDate
    {Width::Fixed, 4},           // ftTime
    {Width::Fixed, 8},           // ftDateTime
    {Width::Size, 0},            // ftBytes
    {Width::SizePlus2, 0},       // ftVarBytes
    {Width::Fixed, 4},           // ftAutoInc
    {Width::Blob, 0},            // ftBlob
    {Width::Blob, 0},            // ftMemo
    {Width::Blob, 0},            // ftGraphic
    {Width::Blob, 0},            // ftFmtMemo
    {Width::Blob, 0},            // ftParadoxOle
    {Width::Blob, 0},            // ftDBaseOle
    {Width::Blob, 0},            // ftTypedBinary
    {Width::Refused, 0},         // ftCursor
    {Width::SizePlus1, 0},       // ftFixedChar
    {Width::TwiceSizePlus2, 0},  // ftWideString
    {Width::Fixed, 8},           // ftLargeint
    {Width::Fixed, 0},           // ftADT
    {Width::Refused, 0},         // ftArray
    {Width::Refused, 0},         // ftReference
    {Width::Refused, 0},         // ftDataSet
    {Width::Refused, 0},         // ftOraBlob
    {Width::Refused, 0},         // ftOraClob
    {Width::Refused, 0},         // ftVariant
    {Width::Refused, 0},         // ftInterface
    {Width::Refused, 0},         // ftIDispatch
    {Width::Refused, 0},         // ftGuid
}};

const TypeInfo &info(TFieldType type) { return kTypes[type <= ftGuid ? type : ftUnknown]; }

}  // namespace

bool IsSupportedFieldType(TFieldType type) { return info(type).width != Width::Refused; }

bool IsBlobFieldType(TFieldType type) { return info(type).width == Width::Blob; }

bool IsTextFieldType(TFieldType type) { return type == ftString || type == ftFixedChar || type == ftWideString; }

int FieldDataSize(TFieldType type, int size) {
    const TypeInfo &t = info(type);
    switch (t.width) {
    case Width::Fixed: return t.bytes;
    case Width::SizePlus1: return size + 1;
    case Width::Size: return size;
    case Width::SizePlus2: return size + 2;
    case Width::TwiceSizePlus2: return 2 * size + 2;
    case Width::Blob:
    case Width::Refused: return 0;
    }
    return 0;
}

}  // namespace foundation
