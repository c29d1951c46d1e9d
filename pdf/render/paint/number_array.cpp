/*
 * Reads fixed-length arrays of finite numbers, such as boxes and matrices, and rejects the whole
 * array on a wrong count or any bad item.
 */
#include "pdf/render/paint/number_array.h"

#include <cmath>

#include "pdf/objects/objects.h"

namespace pdf {

bool ExactNumbers(const TPDFObject *obj, std::size_t n, double *out) {
    const auto *array = pdf_cast<TPDFArray>(obj);
    if (!array || array->GetCount() != static_cast<int>(n))
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto *number = pdf_cast<TPDFNumeric>(array->GetItem(static_cast<int>(i)));
        // A non-numeric, infinite or NaN item fails the read, though out may already hold the
        // items before it.
        if (!number || !std::isfinite(number->GetValue()))
            return false;
        out[i] = number->GetValue();
    }
    return true;
}

bool ReadMatrix(const TPDFObject *obj, TPDFMatrix &m) {
    double v[6];
    if (!ExactNumbers(obj, 6, v))
        return false;
    m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

}  // namespace pdf
