#pragma once

#include "search/index/file_fault.h"

#include <QString>

#include <cstdint>

namespace explorer {

// What the main window's status line tells: the current folder's file count, the preview cache's
// link while the preview client remembers stamps, the index's progress and the index's reason for
// the focused PDF (a PDF it read no text from offers text recognition).
struct TStatusLineFacts {
    std::int64_t FileCount = 0;
    bool CacheLink = false;
    QString IndexStatus;
    search::TFileFault FocusedPdfReason = search::TFileFault::None;
    // The files there are while a filter shows FileCount of them; -1: no filter.
    std::int64_t OfCount = -1;
};

// The status line's mini-HTML.
QString StatusLineText(const TStatusLineFacts &facts);

}  // namespace explorer
