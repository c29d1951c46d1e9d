#pragma once

#include "platform/exceptions.h"

// How Flate (zlib) compression fails, for the whole-buffer functions and the stream encoder alike.
namespace pdf {

// zlib refused the data (a negative result).
class ETarnwellZlibError : public platform::Exception {
    using platform::Exception::Exception;
};
class ETarnwellCompressionError : public ETarnwellZlibError {
public:
    ETarnwellCompressionError() : ETarnwellZlibError("Flate compression failed") {}
};
class ETarnwellDecompressionError : public ETarnwellZlibError {
public:
    ETarnwellDecompressionError() : ETarnwellZlibError("Flate data is damaged, cut short or too large") {}
};

}  // namespace pdf
