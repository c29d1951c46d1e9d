#pragma once

// The CMap of a composite font: how the bytes of a string split into codes of one to four bytes
// (its codespace ranges), the CID of each code (cidrange, cidchar, notdefrange, notdefchar, and
// those of the CMap it uses) and its writing mode.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

class TPDFCMap;

// One code read from a string.
struct TPDFCMapCode {
    std::uint32_t code = 0;
    int length = 0;          // bytes, 1 to 4
    std::uint32_t cid = 0;   // 0 (notdef) when no mapping holds the code
};

// Finds the CMap a "usecmap" names, or nullptr; depth counts the CMaps that use one another so
// far, so that the finder can refuse a chain too long or going round.
using TCMapFinder = std::function<std::shared_ptr<const TPDFCMap>(std::string_view name, int depth)>;

class TPDFCMap {
public:
    // CMaps that use one another nest at most this deep; a CMap's text is read up to this size
    // and at most this many mappings of it are kept.
    static constexpr int kMaxUseDepth = 8;
    static constexpr std::size_t kMaxTextBytes = 8u << 20;
    static constexpr std::size_t kMaxMappings = 1u << 20;

    // Identity-H (vertical false) or Identity-V: two-byte codes that are their own CIDs.
    static std::shared_ptr<const TPDFCMap> Identity(bool vertical);
    // Reads a CMap program; a "usecmap" (or used, a stream's UseCMap) is taken as the base whose
    // mappings its own ones override. Ordering is the character collection ("Japan1"), when known.
    static std::shared_ptr<TPDFCMap> Parse(std::string_view text, std::string name, std::string ordering,
                                                 const TCMapFinder &find, int depth,
                                                 std::shared_ptr<const TPDFCMap> used = nullptr);

    // The next code of the string at pos, pos moved past it. A string whose bytes match no
    // codespace range takes as many bytes as the shortest range it partly matches (at least one,
    // at most what is left) and CID 0.
    TPDFCMapCode Next(std::string_view bytes, std::size_t &pos) const;
    // The CID of a code of that many bytes; 0 when no mapping holds it.
    std::uint32_t CID(std::uint32_t code, int length) const;

    const std::string &Name() const { return name_; }
    const std::string &Ordering() const { return ordering_; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool vertical) { vertical_ = vertical; }
    // Whether its codes are Unicode values (a predefined Uni…-UCS2 or -UTF16 CMap).
    bool UnicodeCodes() const;

private:
    struct Range {
        std::uint32_t first, last, cid;
    };
    // The mappings of one kind, by code length: sorted and apart when they could be, else
    // searched from the last (a later mapping wins). A cid range counts its CIDs up from the
    // first; a notdef range gives all its codes the one CID.
    struct Mappings {
        bool countsUp = true;
        std::array<std::vector<Range>, 4> byLength;
        std::array<bool, 4> ascending{true, true, true, true};
        bool Find(std::uint32_t code, int length, std::uint32_t &cid) const;
        void Add(int length, Range range);
        void Finish();
    };
    struct Space {
        int length;
        std::array<std::uint8_t, 4> low, high;
    };

    std::string name_, ordering_;
    bool vertical_ = false;
    std::vector<Space> spaces_;   // its own and those of the CMap it uses
    Mappings cids_, notdefs_;
    std::shared_ptr<const TPDFCMap> used_;
};

}  // namespace pdf
