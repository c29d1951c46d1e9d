#pragma once
// The symbol dictionary decoding procedure: symbols coded one by one (generic, or refined from or
// aggregated of others), or Huffman-coded as collective bitmaps, and the ones a dictionary exports.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/images/jbig2_arith.h"
#include "pdf/images/jbig2_bitmap.h"
#include "pdf/images/jbig2_huffman.h"

namespace pdf {

// The bitmap coding contexts a dictionary ends with, for a later dictionary to start from.
struct TJBIG2BitmapContexts {
    TJBIG2Contexts generic, refinement;
};

// Symbols are shared: a dictionary exports what it took in as well as its own.
using TJBIG2Symbols = std::vector<std::shared_ptr<const TJBIG2Bitmap>>;

struct TJBIG2SymbolDictionary {
    TJBIG2Symbols exported;
    std::optional<TJBIG2BitmapContexts> retained;  // when the dictionary retains its contexts
};

// Decodes a symbol dictionary segment's data. inputs are the symbols the dictionaries it refers to
// export, tables the code table segments it refers to, in order; reused the contexts the last
// dictionary it refers to retained.
TJBIG2SymbolDictionary DecodeJBIG2SymbolDictionary(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                                   const TJBIG2Symbols &inputs,
                                                   const std::vector<const TJBIG2HuffmanTable *> &tables,
                                                   const TJBIG2BitmapContexts *reused);

}  // namespace pdf
