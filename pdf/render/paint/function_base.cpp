/*
 * Clips a PDF function's inputs to its Domain pairs and its outputs to its Range pairs; the
 * constructor sets the output count from the number of Range pairs.
 */
#include "pdf/render/paint/function_base.h"

#include <cmath>

namespace pdf {

TPDFFunction::TPDFFunction(const TPDFDictionary &, std::vector<double> domain, std::vector<double> range)
    : domain_(std::move(domain)), range_(std::move(range)), outputs_(static_cast<int>(range_.size() / 2)) {}

double TPDFFunction::ClipToDomain(int i, double x) const {
    const std::size_t k = static_cast<std::size_t>(i) * 2;
    // An input with no full Domain pair, including a trailing half pair, passes through unclipped.
    if (k + 1 >= domain_.size())
        return x;
    if (std::isnan(x) || x < domain_[k])
        return domain_[k];
    return x > domain_[k + 1] ? domain_[k + 1] : x;
}

void TPDFFunction::ClipToRange(std::vector<double> &outputs) const {
    for (std::size_t j = 0; j < outputs.size() && 2 * j + 1 < range_.size(); ++j) {
        double &v = outputs[j];
        if (std::isnan(v) || v < range_[2 * j])
            v = range_[2 * j];
        else if (v > range_[2 * j + 1])
            v = range_[2 * j + 1];
    }
    // Outputs past the last Range pair are not clipped, but any NaN among them still becomes 0.
    for (double &v : outputs)
        if (std::isnan(v))
            v = 0;
}

}  // namespace pdf
