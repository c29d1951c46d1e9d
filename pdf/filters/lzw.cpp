#include "pdf/filters/lzw.h"

#include <algorithm>

namespace pdf {

namespace {
constexpr std::uint32_t kMaxCodeSize = 12;
constexpr std::uint32_t kTableSize = 1u << kMaxCodeSize;
}  // namespace

void TPDFLZWDecompressor::SetCodeSize(std::uint32_t size) {
    codeSize_ = size;
    mask_ = (1u << size) - 1;
    changeCode_ = (1u << size) - (earlyChange ? 2 : 1);
}

void TPDFLZWDecompressor::Reset() {
    output_.clear();
    output_.reserve(std::min<std::size_t>(limit, std::max<std::size_t>(4096, input_.size() * 3)));
    bitPos_ = 0;
    SetCodeSize(std::clamp<std::uint32_t>(initialCodeSize, 3, kMaxCodeSize));
    clearCode_ = 1u << (codeSize_ - 1);
    endCode_ = clearCode_ + 1;
    nextCode_ = clearCode_ + 2;
    table_.assign(kTableSize, Entry{});
}

// A code that is not wholly in the data is taken as the end: reading on into padding would
// invent bytes the encoder never wrote.
std::uint32_t TPDFLZWDecompressor::ReadCode() {
    if (bitPos_ + codeSize_ > input_.size() * 8)
        return endCode_;
    const std::size_t at = bitPos_ / 8;
    const auto byte = [&](std::size_t i) -> std::uint32_t {
        return at + i < input_.size() ? static_cast<unsigned char>(input_[at + i]) : 0u;
    };
    const auto shift = static_cast<std::uint32_t>(bitPos_ % 8);
    std::uint32_t code;
    if (msbFirst)
        code = (((byte(0) << 16) | (byte(1) << 8) | byte(2)) >> (24 - shift - codeSize_)) & mask_;
    else
        code = ((byte(0) | (byte(1) << 8) | (byte(2) << 16)) >> shift) & mask_;
    bitPos_ += codeSize_;
    return code;
}

bool TPDFLZWDecompressor::AppendOutput(std::uint32_t code) {
    if (code < clearCode_) {
        if (output_.size() + 1 > limit)
            return false;
        output_ += static_cast<char>(code);
        return true;
    }
    const Entry e = code > endCode_ ? table_[code] : Entry{};
    if (output_.size() + e.length > limit)
        return false;
    // The run lies wholly before the end, so it is not moved by the growth below.
    output_.reserve(output_.size() + e.length);
    output_.append(output_.data() + e.start, e.length);
    return true;
}

std::string TPDFLZWDecompressor::Decompress(std::string_view data) {
    input_ = data;
    Reset();
    std::uint32_t code = ReadCode();
    if (code == clearCode_)
        code = ReadCode();
    if (code == endCode_)
        return std::move(output_);
    if (!AppendOutput(code))
        return {};
    std::uint32_t prev = code;
    std::size_t prevStart = 0, prevLength = output_.size();
    while ((code = ReadCode()) != endCode_) {
        const std::size_t start = output_.size();
        if (code == clearCode_) {
            SetCodeSize(std::clamp<std::uint32_t>(initialCodeSize, 3, kMaxCodeSize));
            // The code after a clear writes slot end+1, which nobody reads; real entries start one later.
            nextCode_ = clearCode_ + 1;
            prev = code;
            prevStart = start;
            prevLength = 0;
            continue;
        }
        if (code < nextCode_) {
            if (!AppendOutput(code))
                return {};
            // New entry: the previous run plus the first byte of this one, which follows it directly.
            if (output_.size() > start && prev != clearCode_ && nextCode_ < kTableSize)
                table_[nextCode_] = Entry{prevStart, prevLength + 1};
        } else {
            // The code being defined right now: previous run plus its own first byte.
            if (prevLength > 0) {
                if (output_.size() + prevLength + 1 > limit)
                    return {};
                output_.reserve(output_.size() + prevLength + 1);
                output_.append(output_.data() + prevStart, prevLength);
                output_ += output_[prevStart];
            }
            table_[nextCode_] = Entry{start, output_.size() - start};
        }
        if (nextCode_ == changeCode_ && codeSize_ < kMaxCodeSize)
            SetCodeSize(codeSize_ + 1);
        // A full table takes no more entries until the next clear code: redefining its last entry
        // again and again would let runs grow without end.
        if (nextCode_ < kTableSize)
            ++nextCode_;
        prev = code;
        prevStart = start;
        prevLength = output_.size() - start;
    }
    return std::move(output_);
}

}  // namespace pdf
