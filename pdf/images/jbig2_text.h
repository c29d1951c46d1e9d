#pragma once
// The text region decoding procedure: symbol instances placed strip by strip, each a symbol or a
// refinement of one. Text region segments use it, and symbol dictionaries for the symbols they
// make of several others.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/images/jbig2_arith.h"
#include "pdf/images/jbig2_bitmap.h"
#include "pdf/images/jbig2_huffman.h"
#include "pdf/images/jbig2_segment.h"

namespace pdf {

// The arithmetic integer decoders a text region reads its values with; a symbol dictionary keeps
// one set for all the aggregates it codes.
struct TJBIG2TextDecoders {
    explicit TJBIG2TextDecoders(int idBits) : id(idBits) {}
    TJBIG2IntegerDecoder dt, fs, ds, it, ri, rdw, rdh, rdx, rdy;
    TJBIG2IdDecoder id;
};

// Where the instances' reference corner lies on their bitmap.
enum class TJBIG2Corner { BottomLeft = 0, TopLeft = 1, BottomRight = 2, TopRight = 3 };

struct TJBIG2TextParams {
    int width = 0, height = 0;
    std::uint32_t instances = 0;
    bool refine = false, transposed = false, black = false;
    int logStrips = 0, dsOffset = 0;
    TJBIG2Corner corner = TJBIG2Corner::TopLeft;
    TJBIG2Op op = TJBIG2Op::Or;
    int refinementTemplate = 0;
    int refinementAt[4] = {-1, -1, -1, -1};
};

// Where the values come from: the arithmetic decoder and its integer decoders, or Huffman codes
// (first S, S steps, strip T, refinement width, height, x, y and data size in that order, and the
// symbol IDs as codes of a table or as idBits-bit numbers). The refinement contexts stay the same
// for all refinements the region (or the dictionary) decodes.
struct TJBIG2TextSource {
    TJBIG2ArithDecoder *arith = nullptr;
    TJBIG2TextDecoders *decoders = nullptr;
    TJBIG2BitReader *bits = nullptr;
    const TJBIG2HuffmanTable *tables[8] = {};
    const TJBIG2HuffmanTable *ids = nullptr;
    int idBits = 0;
    TJBIG2Contexts *refinement = nullptr;
};

TJBIG2Bitmap DecodeJBIG2Text(TJBIG2Resources &resources, const TJBIG2TextParams &params,
                             const std::vector<const TJBIG2Bitmap *> &symbols, TJBIG2TextSource &source);

// A text region segment: its region information and the region's bitmap. The symbols are those
// the dictionaries it refers to export, the tables the code table segments it refers to, in order.
TJBIG2Bitmap DecodeJBIG2TextRegion(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                   const std::vector<const TJBIG2Bitmap *> &symbols,
                                   const std::vector<const TJBIG2HuffmanTable *> &tables, TJBIG2RegionInfo &info);

}  // namespace pdf
