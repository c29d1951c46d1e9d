/*
 * Builds and queries the width and vertical-metric tables of CID fonts. ParseCIDWidths and
 * LoadBuiltinCIDWidths fill a TPDFCIDWidths through Add, which notes whether runs arrive sorted
 * and apart so that Find can use a binary search; otherwise Find scans in order and the first
 * holding run wins. ParseCIDVerticalMetrics reads DW2 defaults and W2 runs into a
 * TPDFCIDVerticalMetrics, whose Find scans linearly and falls back to the defaults. Both parsers
 * resolve each element through the resolver and stop at the first malformed entry, keeping what
 * was read before it.
 */
#include "pdf/fonts/cid_widths.h"

#include <algorithm>
#include <cmath>

#include "pdf/objects/objects.h"
#include "platform/numeric.h"

namespace pdf {

void TPDFCIDWidths::Add(std::uint32_t first, std::uint32_t last, int width) {
    if (last < first)
        return;
    // A run starting at or before the previous run's last CID means the runs overlap or are out of
    // order, so the binary search could miss the first holder; for example [10,20] then [15,30]
    // gives 15 <= 20. Once false, it stays false.
    if (!ranges_.empty() && first <= ranges_.back().Last)
        ascending_ = false;
    ranges_.push_back({first, last, width});
}

bool TPDFCIDWidths::Find(std::uint32_t cid, int &width) const {
    if (ascending_) {
        // upper_bound finds the first run starting after the CID, so the run before it is the only
        // candidate. With runs [1,5] and [10,20], CID 12 lands on [10,20] and is found, while CID
        // 7 lands on [1,5], whose Last of 5 is below 7, so it is a miss.
        const auto at = std::upper_bound(ranges_.begin(), ranges_.end(), cid,
                                         [](std::uint32_t c, const Range &r) { return c < r.First; });
        if (at == ranges_.begin() || std::prev(at)->Last < cid)
            return false;
        width = std::prev(at)->Width;
        return true;
    }
    for (const Range &r : ranges_)
        if (r.First <= cid && cid <= r.Last) {
            width = r.Width;
            return true;
        }
    return false;
}

int TPDFCIDWidths::Width(std::uint32_t cid) const {
    // Find leaves width untouched on a miss, so Default is returned.
    int width = Default;
    Find(cid, width);
    return width;
}

namespace {

// A CID from a number: a whole value within 32 bits.
bool toCID(const TPDFNumeric *number, std::uint32_t &cid) {
    if (!number)
        return false;
    const double v = number->GetValue();
    // The negated test also rejects NaN. The cast truncates fractions, so 3.7 becomes CID 3.
    if (!(v >= 0 && v <= 4294967295.0))
        return false;
    cid = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

std::unique_ptr<TPDFCIDWidths> ParseCIDWidths(const TPDFArray &w, int defaultWidth, TPDFResolver *onResolve) {
    auto widths = std::make_unique<TPDFCIDWidths>(defaultWidth);
    const auto item = [&](int i) { return ResolveObject(w.GetItem(i), onResolve); };
    const int count = w.GetCount();
    // Each entry needs at least a first CID and one more element, so the loop stops when fewer
    // than two remain.
    for (int a = 0; a < count - 1;) {
        std::uint32_t first = 0;
        if (!toCID(pdf_cast<TPDFNumeric>(item(a)), first))
            break;
        TPDFObject *next = item(a + 1);
        if (const auto *lastNumber = pdf_cast<TPDFNumeric>(next)) {
            std::uint32_t last = 0;
            const auto *width = pdf_cast<TPDFNumeric>(item(a + 2));
            if (!width || !toCID(lastNumber, last))
                break;
            widths->Add(first, last, platform::RoundToInt(width->GetValue()));
            a += 3;
        } else if (const auto *list = pdf_cast<TPDFArray>(next)) {
            for (int k = 0; k < list->GetCount(); ++k) {
                const auto *width = pdf_cast<TPDFNumeric>(ResolveObject(list->GetItem(k), onResolve));
                // The CID is summed in 64 bits so that a list starting near the top cannot wrap to
                // 0. Starting at 0xFFFFFFFE with three widths, the third CID would be 0x100000000
                // and is dropped. Non-numeric widths are skipped, but they still use up a CID.
                const std::uint64_t cid = std::uint64_t{first} + static_cast<std::uint64_t>(k);
                if (width && cid <= 0xFFFFFFFFu)
                    widths->Add(static_cast<std::uint32_t>(cid), static_cast<std::uint32_t>(cid),
                                platform::RoundToInt(width->GetValue()));
            }
            a += 2;
        } else {
            break;
        }
    }
    return widths;
}

void TPDFCIDVerticalMetrics::Add(std::uint32_t first, std::uint32_t last, const Metrics &metrics) {
    if (first <= last)
        ranges_.push_back({first, last, metrics});
}

TPDFCIDVerticalMetrics::Metrics TPDFCIDVerticalMetrics::Find(std::uint32_t cid, double w0) const {
    for (const Range &r : ranges_)
        if (r.first <= cid && cid <= r.last)
            return r.metrics;
    // No run holds the CID, so the DW2 advance and vy are used, with vx set to half of w0. With
    // the default DW2 and w0 = 1000, this gives {-1000, 500, 880}.
    return {defaultAdvance_, w0 / 2, defaultY_};
}

std::unique_ptr<TPDFCIDVerticalMetrics> ParseCIDVerticalMetrics(const TPDFArray *w2, const TPDFArray *dw2,
                                                                TPDFResolver *onResolve) {
    const auto number = [&](const TPDFArray &array, int i, double &out) {
        const auto *n = pdf_cast<TPDFNumeric>(ResolveObject(array.GetItem(i), onResolve));
        if (!n || !std::isfinite(n->GetValue()))
            return false;
        out = n->GetValue();
        return true;
    };
    // Both defaults are replaced only when DW2 has exactly two finite numbers; if either one
    // fails, both defaults stay.
    double defaultY = 880, defaultAdvance = -1000;
    if (dw2 && dw2->GetCount() == 2) {
        double y = 0, advance = 0;
        if (number(*dw2, 0, y) && number(*dw2, 1, advance))
            defaultY = y, defaultAdvance = advance;
    }
    auto metrics = std::make_unique<TPDFCIDVerticalMetrics>(defaultY, defaultAdvance);
    if (!w2)
        return metrics;
    const int count = w2->GetCount();
    for (int a = 0; a < count - 1;) {
        std::uint32_t first = 0;
        if (!toCID(pdf_cast<TPDFNumeric>(ResolveObject(w2->GetItem(a), onResolve)), first))
            break;
        TPDFObject *next = ResolveObject(w2->GetItem(a + 1), onResolve);
        if (const auto *lastNumber = pdf_cast<TPDFNumeric>(next)) {
            std::uint32_t last = 0;
            TPDFCIDVerticalMetrics::Metrics m{};
            // The "c1 c2 w1y vx vy" form needs all three numbers to be finite; if any is missing,
            // reading ends.
            if (!toCID(lastNumber, last) || !number(*w2, a + 2, m.advance) || !number(*w2, a + 3, m.vx) ||
                !number(*w2, a + 4, m.vy))
                break;
            metrics->Add(first, last, m);
            a += 5;
        } else if (const auto *list = pdf_cast<TPDFArray>(next)) {
            // The list holds triples, and k / 3 is the CID offset, so [w1y vx vy w1y vx vy] after
            // c covers CIDs c and c+1. An incomplete trailing triple is ignored.
            for (int k = 0; k + 2 < list->GetCount(); k += 3) {
                TPDFCIDVerticalMetrics::Metrics m{};
                const std::uint64_t cid = std::uint64_t{first} + static_cast<std::uint64_t>(k / 3);
                if (number(*list, k, m.advance) && number(*list, k + 1, m.vx) && number(*list, k + 2, m.vy) &&
                    cid <= 0xFFFFFFFFu)
                    metrics->Add(static_cast<std::uint32_t>(cid), static_cast<std::uint32_t>(cid), m);
            }
            a += 2;
        } else {
            break;
        }
    }
    return metrics;
}

std::unique_ptr<TPDFCIDWidths> LoadBuiltinCIDWidths(std::string_view table, int defaultWidth) {
    auto widths = std::make_unique<TPDFCIDWidths>(defaultWidth);
    constexpr std::size_t kBlock = 513;
    // Each block has 1 high byte and 256 two-byte widths, which is 513 bytes. A trailing partial
    // block fails the loop test and is ignored.
    for (std::size_t block = 0; block + kBlock <= table.size(); block += kBlock) {
        const std::uint32_t high = static_cast<unsigned char>(table[block]);
        for (std::uint32_t low = 0; low < 256; ++low) {
            const std::size_t at = block + 1 + 2 * low;
            const int width = static_cast<unsigned char>(table[at]) << 8 | static_cast<unsigned char>(table[at + 1]);
            // The CID is high * 256 + low, so high 0x01 and low 0x20 give CID 288. A zero width is
            // not added, so Default applies to it. When the blocks' high bytes ascend, every run
            // follows the previous one and Find keeps its binary search.
            if (width != 0)
                widths->Add(high * 256 + low, high * 256 + low, width);
        }
    }
    return widths;
}

}  // namespace pdf
