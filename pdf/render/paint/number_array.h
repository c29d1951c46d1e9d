#pragma once

#include <cstddef>

#include "pdf/canvas/matrix.h"

namespace pdf {

class TPDFObject;

// The numbers of an array of exactly n finite numbers (Rect, BBox, Matrix); false otherwise.
bool ExactNumbers(const TPDFObject *obj, std::size_t n, double *out);

// A Matrix entry of six numbers into m; false (m unchanged) otherwise.
bool ReadMatrix(const TPDFObject *obj, TPDFMatrix &m);

}  // namespace pdf
