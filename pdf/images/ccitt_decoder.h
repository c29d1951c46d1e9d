#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/images/decode_progress.h"

namespace pdf {

// The parameters of a CCITTFaxDecode stream.
struct TCCITTParams {
    int K = 0;  // < 0 Group 4, 0 Group 3 one-dimensional, > 0 Group 3 mixed
    int Columns = 1728;
    int Rows = 0;
    bool EncodedByteAlign = false;
    bool BlackIs1 = false;
};

// Decodes Group 3 (one- and two-dimensional) and Group 4 fax data into packed rows of
// (Columns + 7) / 8 bytes, most significant bit first, a set bit for black. Rows the data does
// not reach, and the rest of a damaged row, stay white. Returns the number of rows decoded; 0,
// with no rows, for a size beyond the engine's bitmap bounds. Bands of rows are reported to
// progress as they are decoded; when it stops the decode, the rows are dropped and 0 returned.
int DecodeCCITTFax(const std::string &data, const TCCITTParams &params, std::vector<std::uint8_t> &rows,
                   TPDFDecodeProgress *progress = nullptr);

// Receives each decoded row in order: (Columns + 7) / 8 bytes, a set bit for black, valid during the call.
using TCCITTRowSink = std::function<void(const std::uint8_t *row)>;

// The same decode handing each row to sink as it is made, so that no image need be held whole: rows
// the data does not reach are not handed over. Returns the number of rows handed over; -1 when
// progress stopped the decode (the rows handed over until then stand).
int DecodeCCITTFaxRows(const std::string &data, const TCCITTParams &params, const TCCITTRowSink &sink,
                       TPDFDecodeProgress *progress = nullptr);

}  // namespace pdf
