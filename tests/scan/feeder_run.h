#pragma once

#include <vector>

#include <QImage>

#include "scan/fake_source_manager.h"
#include "scan/scanner.h"

// The process's one scanner on the scripted source for a feeder run of made pages (each with a
// scanner's noise), on SANE again afterwards.
namespace scan_test {

struct FeederRun {
    FakeSourceManager dsm;
    scan::TScanner &scanner = scan::ScannerInstance();

    FeederRun(const std::vector<QImage> &batch, int dpi);
    ~FeederRun();
    FeederRun(const FeederRun &) = delete;
    FeederRun &operator=(const FeederRun &) = delete;

    // The value the run set for a capability; 0xFFFFFFFF when it set none.
    TW_UINT32 CapSet(TW_UINT16 cap) const;
};

}  // namespace scan_test
