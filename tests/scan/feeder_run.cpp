#include "scan/feeder_run.h"

#include "scan/separator_pages.h"

namespace scan_test {

FeederRun::FeederRun(const std::vector<QImage> &batch, int dpi)
{
    dsm.xDpi = dsm.yDpi = static_cast<TW_UINT16>(dpi);
    dsm.pages = static_cast<int>(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i)
        dsm.images.push_back(PackedPage(WithNoise(batch[i], kFeederNoise, static_cast<unsigned>(i)), dpi));
    scanner.SetSourceManagerLibrary(dsm.Library());
    scanner.SetShowUI(false);
}

FeederRun::~FeederRun()
{
    scanner.SetSourceManagerLibrary(scan::SaneSourceManagerLibrary());
    scanner.SetShowUI(true);
}

TW_UINT32 FeederRun::CapSet(TW_UINT16 cap) const
{
    for (const auto &[c, value] : dsm.capsSet)
        if (c == cap) return value;
    return TW_UINT32{0xFFFFFFFF};
}

}  // namespace scan_test
