#pragma once
// The adaptive binary arithmetic decoder of JBIG2 (the MQ decoder), its contexts, and the
// integer and symbol ID decoding procedures built on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pdf {

// The adaptive state of a set of contexts: a probability estimate and the more probable symbol each.
struct TJBIG2Contexts {
    explicit TJBIG2Contexts(std::size_t count = 0) : index(count, 0), mps(count, 0) {}
    std::vector<std::uint8_t> index, mps;
};

class TJBIG2ArithDecoder {
public:
    // Decodes the bytes [data, data + size); past their end the decoder reads 0xFF, as the coder's
    // flush leaves it to.
    TJBIG2ArithDecoder(const std::uint8_t *data, std::size_t size);
    int Decode(TJBIG2Contexts &contexts, std::size_t context);

private:
    unsigned byteAt(std::size_t i) const { return i < size_ ? data_[i] : 0xffu; }
    void byteIn();

    const std::uint8_t *data_;
    std::size_t size_, at_ = 0;
    std::uint32_t a_ = 0x8000, c_ = 0;
    int ct_ = 0;
};

// The arithmetic integer decoding procedure (IADH, IADW, ...): a value, or nothing for out of band.
class TJBIG2IntegerDecoder {
public:
    TJBIG2IntegerDecoder() : contexts_(512) {}
    std::optional<std::int64_t> Decode(TJBIG2ArithDecoder &decoder);

private:
    TJBIG2Contexts contexts_;
};

// The symbol ID decoding procedure (IAID) for IDs of codeLength bits.
class TJBIG2IdDecoder {
public:
    explicit TJBIG2IdDecoder(int codeLength);
    std::uint32_t Decode(TJBIG2ArithDecoder &decoder);

private:
    int codeLength_;
    TJBIG2Contexts contexts_;
};

}  // namespace pdf
