#pragma once

#include <cstdint>

namespace foundation {

// The class library's field types, in its order (the order decides which types are supported).
enum TFieldType : std::uint8_t {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid,
};

// String up to typed binary and fixed char up to ADT; everything else is refused at open.
bool IsSupportedFieldType(TFieldType type);
// Types without room in the data area: their value lives in a string slot of the record.
bool IsBlobFieldType(TFieldType type);
// String-like types whose empty text reads back as null.
bool IsTextFieldType(TFieldType type);
// Width of the value in the record's data area (after the presence byte); 0 for blob types.
int FieldDataSize(TFieldType type, int size);

}  // namespace foundation
