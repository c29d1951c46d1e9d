#include "pdf/document/revision_entries.h"

#include "pdf/reader/smart_pdf_reader.h"

#include <algorithm>
#include <set>

namespace pdf {

namespace {

using Entry = TSmartPDFReader::XrefEntry;

bool inUse(const Entry &e, std::int32_t objNum) { return e.objNum == objNum && (e.kind == 'n' || e.kind == 'c'); }

bool sameEntry(const Entry &a, const Entry &b, std::int32_t objNum) {
    const bool usedA = inUse(a, objNum), usedB = inUse(b, objNum);
    if (usedA != usedB)
        return false;
    return !usedA || (a.kind == b.kind && a.offset == b.offset && a.generation == b.generation);
}

// Why the later revision's chain of sections does not continue the earlier one's, or "".
std::string chainFault(const TSmartPDFReader &earlier, const TSmartPDFReader &later) {
    if (earlier.WasRepaired() || later.WasRepaired())
        return "Querverweise beschädigt, Änderungen nicht beurteilbar";
    if (earlier.HeaderShift() != later.HeaderShift())
        return "Querverweise verschoben";
    const auto &old = earlier.SectionOffsets();
    const auto &now = later.SectionOffsets();
    // The later chain must reach the signed revision's newest section and then read exactly the
    // sections the signed revision reads: an update whose Prev skips or replaces them redefines
    // what was signed.
    const auto at = std::find(now.begin(), now.end(), old.empty() ? -1 : old.front());
    if (at == now.end() || !std::equal(at, now.end(), old.begin(), old.end()))
        return "Querverweiskette übergeht die signierte Fassung";
    return {};
}

}  // namespace

TPDFEntryChanges ChangedEntries(const TSmartPDFReader &earlier, const TSmartPDFReader &later, std::size_t max) {
    TPDFEntryChanges result;
    result.fault = chainFault(earlier, later);
    if (!result.fault.empty())
        return result;
    const auto &a = earlier.XrefTable();
    const auto &b = later.XrefTable();
    std::set<std::int32_t> numbers;
    for (const auto *reader : {&earlier, &later})
        for (const std::int32_t n : reader->ObjectNumbers(max + 1))
            numbers.insert(n);
    if (numbers.size() > 2 * max) {
        result.fault = "zu viele Objekte";
        return result;
    }
    std::set<std::int32_t> changed;
    for (const std::int32_t n : numbers)
        if (!sameEntry(a[std::size_t(n)], b[std::size_t(n)], n))
            changed.insert(n);
    // An object stream read anew changes every object it holds, in either revision.
    for (const std::int32_t n : numbers)
        for (const Entry *e : {&a[std::size_t(n)], &b[std::size_t(n)]})
            if (inUse(*e, n) && e->kind == 'c' && changed.count(e->offset))
                changed.insert(n);
    if (changed.size() > max) {
        result.fault = "zu viele geänderte Objekte";
        return result;
    }
    for (const std::int32_t n : changed) {
        const Entry &x = a[std::size_t(n)], &y = b[std::size_t(n)];
        TPDFEntryChange change{n, inUse(x, n), inUse(y, n), false};
        change.generationChanged = change.before && change.after && x.kind == 'n' && y.kind == 'n' &&
                                   x.generation != y.generation;
        result.changes.push_back(change);
    }
    return result;
}

}  // namespace pdf
