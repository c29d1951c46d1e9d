#pragma once

#include <cstdint>
#include <vector>

namespace foundation {

class TField;

enum TDataSetState : std::uint8_t {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening,
};

enum TDataEvent : std::uint8_t {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
    deFocusControl,
};

// What a data event carries: the field of a field or record change, the distance of a scroll.
struct TDataEventInfo {
    TField *Field = nullptr;
    int Distance = 0;
};

enum TGetMode : std::uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : std::uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : std::uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction : std::uint8_t { daFail, daAbort, daRetry };
enum TBlobStreamMode : std::uint8_t { bmRead, bmWrite, bmReadWrite };

// Resync options (a set).
using TResyncMode = unsigned;
inline constexpr TResyncMode rmExact = 1;
inline constexpr TResyncMode rmCenter = 2;

// Locate options (a set).
using TLocateOptions = unsigned;
inline constexpr TLocateOptions loCaseInsensitive = 1;
inline constexpr TLocateOptions loPartialKey = 2;

// The bookmark bytes of a record; empty is no bookmark.
using TBookmark = std::vector<std::uint8_t>;

}  // namespace foundation
