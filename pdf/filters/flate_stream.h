#pragma once

#include <cstddef>
#include <string>

#include <zlib.h>

namespace pdf {

// Compresses data handed over piece by piece (rows of an image, say) into a zlib stream that
// grows as it is made, so the caller keeps neither the whole input nor a buffer sized for the
// worst case. Raises ETarnwellCompressionError when zlib fails.
class TFlateStreamEncoder {
public:
    // level: zlib's 0..9 or Z_DEFAULT_COMPRESSION; strategy: Z_DEFAULT_STRATEGY, Z_FILTERED...
    // expected: the output size the caller foresees. Room for it is taken at once and filled as
    // the output grows, so a large output is neither copied nor touched twice on its way.
    explicit TFlateStreamEncoder(int level = Z_DEFAULT_COMPRESSION, int strategy = Z_DEFAULT_STRATEGY,
                                 std::size_t expected = 0);
    ~TFlateStreamEncoder();
    TFlateStreamEncoder(const TFlateStreamEncoder &) = delete;
    TFlateStreamEncoder &operator=(const TFlateStreamEncoder &) = delete;

    void Write(const void *data, std::size_t size);
    // Ends the stream and hands over everything compressed; the encoder is done after it.
    std::string Finish();

private:
    void Run(int flush);

    z_stream zs_{};
    std::string out_;
    std::size_t used_ = 0;
    bool finished_ = false;
};

}  // namespace pdf
