#include "facts/iban.h"

#include <array>

namespace facts {

namespace {

struct TIbanLength {
    std::string_view country;
    std::size_t length;
};
// The countries a German office meets most; others are taken by the checksum alone.
constexpr std::array<TIbanLength, 24> kLengths = {{
    {"DE", 22}, {"AT", 20}, {"CH", 21}, {"LI", 21}, {"NL", 18}, {"BE", 16}, {"LU", 20}, {"FR", 27},
    {"IT", 27}, {"ES", 24}, {"PT", 25}, {"GB", 22}, {"IE", 22}, {"DK", 18}, {"SE", 24}, {"NO", 15},
    {"FI", 18}, {"PL", 28}, {"CZ", 24}, {"HU", 28}, {"SI", 19}, {"SK", 24}, {"HR", 21}, {"GR", 27},
}};

bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsIban(std::string_view text) {
    if (text.size() < 15 || text.size() > 34 || !upper(text[0]) || !upper(text[1]) || !digit(text[2]) || !digit(text[3]))
        return false;
    for (const TIbanLength &l : kLengths)
        if (text.substr(0, 2) == l.country && text.size() != l.length)
            return false;
    // The country code and check digits move to the end, letters count as 10..35.
    unsigned remainder = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[(i + 4) % text.size()];
        if (digit(c))
            remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % 97;
        else if (upper(c))
            remainder = (remainder * 100 + static_cast<unsigned>(c - 'A' + 10)) % 97;
        else
            return false;
    }
    return remainder == 1;
}

}  // namespace facts
