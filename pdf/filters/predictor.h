#pragma once

#include "pdf/filters/decode_limit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

// PNG and TIFF predictors of Flate and LZW streams.
//
// Contract with the image decoder: rows are un-filtered on the packed bytes, as PNG and TIFF
// define it, for 1, 2, 4, 8 and 16 bits per component. The samples handed back keep their
// BitsPerComponent and their packing (most significant bits first, rows padded to whole bytes,
// no filter-type bytes); `expanded` is never set, so the image decoder must read the data with
// the stream's own BitsPerComponent and scale 1-, 2- and 4-bit samples itself. colorSpaceName
// is not needed for that and is ignored.
namespace pdf {

struct TPDFPredictorParams {
    std::int32_t Predictor = 1;  // 1 none, 2 TIFF, 10 and above PNG
    std::int32_t Colors = 1;
    std::int32_t BitsPerComponent = 8;
    std::int32_t Columns = 1;
    bool expanded = false;
    std::string colorSpaceName;
};

// Flate-decodes, then decodes the predicted rows (DecodePredictedRows). Empty when the data does
// not inflate.
void UndoPredictor(std::string_view data, TPDFPredictorParams &params, std::string &out,
                   std::size_t limit = kMaxDecodedSize);
// Reverses the row predictor on data that is already decoded (after Flate or LZW). Parameters that
// describe no valid row layout leave the data as it is.
std::string DecodePredictedRows(std::string data, const TPDFPredictorParams &params);
// Packed bytes of one predicted row, 0 when the layout is invalid or absurdly large.
std::size_t PredictorRowBytes(const TPDFPredictorParams &params);
// Inflates Flate data and reverses the row predictor (none, TIFF or PNG) a row at a time, handing
// each decoded row of rowBytes to take, without ever holding the whole data; stops after maxRows,
// when take answers false, or where the data end or go bad (the rows before are handed over).
// Returns the rows handed over; 0 too when the predictor's rows are not rowBytes long.
std::size_t InflatePredictedRows(std::string_view data, const TPDFPredictorParams &params, std::size_t rowBytes,
                                 std::size_t maxRows, const std::function<bool(const std::uint8_t *row)> &take);
// The PNG Paeth predictor: the neighbour nearest to left + above - upperLeft (ties: left, above).
std::uint8_t PaethSelect(std::uint8_t left, std::uint8_t above, std::uint8_t upperLeft);

// Encoding side of the PNG predictors (/Predictor 15): the row filtered with each of None, Sub,
// Up, Average and Paeth; returns the one (filter-type byte first, 1 + size bytes) whose bytes,
// read as signed, have the smallest sum of absolute values. prior is the row above, zeros for
// the first row; bpp the bytes per pixel. None's sum is divided by noneGain first: above 1, None
// is kept unless a predictor brings the sum that much lower.
class TPNGRowFilter {
public:
    explicit TPNGRowFilter(std::size_t size, std::uint64_t noneGain = 1);
    const std::uint8_t *Best(const std::uint8_t *row, const std::uint8_t *prior, std::size_t bpp);

private:
    std::size_t size_;
    std::uint64_t noneGain_;
    std::array<std::vector<std::uint8_t>, 5> candidates_;
};

}  // namespace pdf
