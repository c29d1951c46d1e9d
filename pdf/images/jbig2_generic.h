#pragma once
// The generic region decoding procedure (arithmetic with its four templates, or MMR) and the
// generic refinement region decoding procedure: the two ways JBIG2 codes a bitmap's pixels.

#include <cstddef>
#include <cstdint>

#include "pdf/images/jbig2_arith.h"
#include "pdf/images/jbig2_bitmap.h"

namespace pdf {

// Contexts of the generic and of the refinement procedure; a symbol dictionary can hand both on.
constexpr std::size_t kJBIG2GenericContexts = std::size_t{1} << 16, kJBIG2RefinementContexts = std::size_t{1} << 13;

struct TJBIG2GenericParams {
    int templ = 0;
    bool tpgdon = false;
    // Adaptive pixels (x, y) each: four for template 0, one for the others.
    int at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    // Pixels set here are not coded and stay white.
    const TJBIG2Bitmap *skip = nullptr;
};

TJBIG2Bitmap DecodeJBIG2Generic(TJBIG2Resources &resources, int width, int height, const TJBIG2GenericParams &params,
                                TJBIG2ArithDecoder &decoder, TJBIG2Contexts &contexts);

// A bitmap coded with MMR (two-dimensional fax coding) in exactly the given bytes.
TJBIG2Bitmap DecodeJBIG2GenericMMR(TJBIG2Resources &resources, int width, int height, const std::uint8_t *data,
                                   std::size_t size);

struct TJBIG2RefinementParams {
    int templ = 0;
    bool tpgron = false;
    int at[4] = {-1, -1, -1, -1};  // the current image's adaptive pixel, then the reference's
    const TJBIG2Bitmap *reference = nullptr;
    int dx = 0, dy = 0;  // where the reference lies against the bitmap
};

TJBIG2Bitmap DecodeJBIG2Refinement(TJBIG2Resources &resources, int width, int height, const TJBIG2RefinementParams &params,
                                   TJBIG2ArithDecoder &decoder, TJBIG2Contexts &contexts);

}  // namespace pdf
