#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pdf/images/image_decoder.h"
#include "pdf/render/paint/function_base.h"

namespace pdf {

class TPDFObject;

// ymin + (x − xmin)·(ymax − ymin)/(xmax − xmin); an empty interval raises a division by zero.
double InterpolateValue(double x, double xmin, double xmax, double ymin, double ymax);

// The function of a dictionary or stream (a reference resolved through resolve, or through the
// reference's own structure when resolve is unset); nullptr for a missing or unknown FunctionType
// and for entries that make no usable function.
std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject *object, TPDFResolver *resolve);

}  // namespace pdf
