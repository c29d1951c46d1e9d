// Translation of Type 2 (CFF) charstrings into the glyph command list.

#include "pdf/fonts/cff_decoder.h"

#include <algorithm>
#include <cmath>

#include "pdf/fonts/charstring_interpreter.h"

namespace pdf {

namespace {

// The written subroutine number plus this bias gives the table index: with 10 subroutines, operand
// -107 selects entry 0; 1240 or more use 1131, and 33900 or more use 32768.
int subrBias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

constexpr int kMaxStemHints = 96;

// The curve operators; each takes its operands in groups from the stack.
void AddCurves(TCharOp op, TCharStringMachine &s, TGlyphCommandList &out) {
    const std::size_t n = s.stack.size();
    switch (op) {
    case TCharOp::rrcurveto: {
        std::size_t i = 0;
        // Whole groups of six become curves; the erase leaves any remainder (fewer than six) on
        // the stack, so 14 operands give two curves and leave two.
        for (; i + 6 <= n; i += 6)
            out.Add(TGlyphOp::rrcurveto, std::span<const double>(s.stack).subspan(i, 6), TGlyphTag::rr);
        s.stack.erase(s.stack.begin(), s.stack.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    case TCharOp::rcurveline: {
        std::size_t i = 0;
        // Curves are taken while at least eight operands remain, so the last two always form the
        // line: 8 operands give one curve and then a line from operands 6 and 7.
        for (; i + 8 <= n; i += 6)
            out.Add(TGlyphOp::rrcurveto, std::span<const double>(s.stack).subspan(i, 6));
        out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)}, TGlyphTag::cl);
        s.stack.clear();
        break;
    }
    case TCharOp::rlinecurve: {
        std::size_t i = 0;
        // Lines are taken while at least eight operands remain, so the last six form the curve: 10
        // operands give lines (0,1) and (2,3), then a curve from 4..9.
        for (; i + 8 <= n; i += 2)
            out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)});
        out.Add(TGlyphOp::rrcurveto, {s.arg(i), s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), s.arg(i + 4), s.arg(i + 5)}, TGlyphTag::lc);
        s.stack.clear();
        break;
    }
    case TCharOp::vvcurveto: case TCharOp::hhcurveto: {
        // An odd count puts an extra first operand (dx1 for vv, dy1 for hh) on the first curve
        // only; d1 is zeroed after it. vvcurveto with 5 operands gives {a0, a1, a2, a3, 0, a4}.
        std::size_t i = n % 2 == 1 ? 1 : 0;
        double d1 = i ? s.arg(0) : 0;
        for (; i + 4 <= n; i += 4, d1 = 0) {
            if (op == TCharOp::vvcurveto)
                out.Add(TGlyphOp::rrcurveto, {d1, s.arg(i), s.arg(i + 1), s.arg(i + 2), 0, s.arg(i + 3)}, TGlyphTag::vv);
            else
                out.Add(TGlyphOp::rrcurveto, {s.arg(i), d1, s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), 0}, TGlyphTag::hh);
        }
        s.stack.clear();
        break;
    }
    case TCharOp::vhcurveto: case TCharOp::hvcurveto: {
        // Curves alternate between vertical and horizontal end tangents; an odd last
        // operand is the final curve's otherwise zero end coordinate.
        const bool single = n >= 4 && (n - 4) % 8 <= 1;
        const bool pairs = n >= 8 && n % 8 <= 1;
        bool vertical = op == TCharOp::vhcurveto;
        const TGlyphTag base = vertical ? TGlyphTag::vh1 : TGlyphTag::hv1;
        const auto curve = [&](std::size_t i, TGlyphTag tag) {
            // Only the curve whose four operands end just before the final odd operand takes it as
            // its end coordinate. With 9 operands, the curve at 4 gets arg(8).
            const double last = i + 4 == n - 1 ? s.arg(n - 1) : 0;
            if (vertical)
                out.Add(TGlyphOp::rrcurveto, {0, s.arg(i), s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), last}, tag);
            else
                out.Add(TGlyphOp::rrcurveto, {s.arg(i), 0, s.arg(i + 1), s.arg(i + 2), last, s.arg(i + 3)}, tag);
            vertical = !vertical;
        };
        // Tags are offsets from vh1 or hv1, so the four tags after each of them must stay
        // consecutive in that order.
        const auto tag = [&](int k) { return static_cast<TGlyphTag>(static_cast<int>(base) + k); };
        if (single) {
            curve(0, tag(0));
            // vhcurveto with 12 operands: vertical at 0, horizontal at 4, vertical at 8.
            for (std::size_t i = 4; i + 8 <= n; i += 8) {
                curve(i, tag(1));
                curve(i + 4, tag(2));
            }
        } else if (pairs) {
            for (std::size_t i = 0; i + 8 <= n; i += 8) {
                curve(i, tag(3));
                curve(i + 4, tag(4));
            }
        }
        s.stack.clear();
        break;
    }
    default:
        break;
    }
}

// The flex operators: two curves that a renderer may draw as one line when they are flat enough
// (the last operand, the flex depth, in hundredths of a device pixel).
void AddFlex(TCharOp op, TCharStringMachine &s, TGlyphCommandList &out) {
    switch (op) {
    case TCharOp::hflex:
        // hflex's seven operands become both curves in full; dy5 = -dy2 brings the second curve
        // back to the starting height, and the depth is fixed at 50.
        out.Add(TGlyphOp::t2flex, {s.arg(0), 0, s.arg(1), s.arg(2), s.arg(3), 0, s.arg(4), 0, s.arg(5), -s.arg(2), s.arg(6), 0, 50});
        s.stack.clear();
        break;
    case TCharOp::flex: {
        double a[13];
        for (int i = 0; i < 13; ++i)
            a[i] = s.arg(i);
        out.Add(TGlyphOp::t2flex, std::span<const double>(a));
        s.stack.clear();
        break;
    }
    case TCharOp::hflex1:
        // hflex1's nine operands: the last dy is minus the sum of the other three, so the flex
        // ends at its starting height.
        out.Add(TGlyphOp::t2flex, {s.arg(0), s.arg(1), s.arg(2), s.arg(3), s.arg(4), 0, s.arg(5), 0, s.arg(6), s.arg(7), s.arg(8),
                                   -(s.arg(1) + s.arg(3) + s.arg(7)), 50});
        s.stack.clear();
        break;
    case TCharOp::flex1: {
        double a[13], dx = 0, dy = 0;
        for (int i = 0; i < 10; ++i) {
            a[i] = s.arg(i);
            (i % 2 ? dy : dx) += a[i];
        }
        // The dominant direction of the first five points decides the last point: with dx sum 100
        // and dy sum 10, arg(10) is dx6 and dy6 = -10, returning to the start height.
        if (std::fabs(dx) > std::fabs(dy)) {
            a[10] = s.arg(10);
            a[11] = -dy;
        } else {
            a[10] = -dx;
            a[11] = s.arg(10);
        }
        a[12] = 50;
        out.Add(TGlyphOp::t2flex, std::span<const double>(a));
        s.stack.clear();
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Stem count and width state belong to the glyph, not to the subroutine being run: a hintmask
// inside a subroutine needs the stems declared before the call.
struct TPDFCFFDecoder::Type2State : TCharStringMachine {
    // stems counts the stem hints declared so far and sets each mask's byte count. widthPending
    // stays true until the first stack-clearing operator has decided on the width. ended is set by
    // endchar.
    int stems = 0;
    bool widthPending = true;
    bool ended = false;

    // The advance width stands first when the first stack-clearing operator has one operand too many.
    std::size_t takeWidth(bool present) {
        // Returns the index of the first real operand; only the first call can take a width. "50
        // 10 20 hstem" has an odd count, so 50 is the width and stems start at 1.
        const bool taken = widthPending && present && !stack.empty();
        widthPending = false;
        return taken ? 1 : 0;
    }
};

bool TPDFCFFDecoder::TranslateType2Glyph(const std::string &name) {
    commands_.Clear();
    // Starts every glyph with a zero hsbw so the list opens the way a Type 1 glyph's does.
    commands_.Add(TGlyphOp::hsbw, {0, 0});
    std::string data;
    GetCharString(name, data);
    if (data.empty())
        return false;
    Type2State state;
    state.budget = GlyphOperatorBudget(data.size());
    TranslateType2CharString(data, state, 0);
    return true;
}

void TPDFCFFDecoder::TranslateType2CharString(std::string_view code, Type2State &s, int depth) {
    if (depth > kMaxSubrDepth || s.ended)
        return;
    auto &out = commands_;
    const auto stems = [&](TGlyphOp op) {
        // Stem operands come in pairs, so an odd count means a width stands first.
        // TGlyphOp::unknown counts the stems without emitting a command.
        const std::size_t first = s.takeWidth(s.stack.size() % 2 == 1);
        s.stems += static_cast<int>((s.stack.size() - first) / 2);
        if (op != TGlyphOp::unknown)
            out.Add(op, std::span<const double>(s.stack).subspan(first));
        s.stack.clear();
    };
    RunCharString(code, TCharStringType::Type2, s, [&](TCharOp op, TCharStringCursor &cur) {
        const std::size_t n = s.stack.size();
        switch (op) {
        case TCharOp::hstem: case TCharOp::hstemhm: stems(TGlyphOp::hstem); break;
        case TCharOp::vstem: case TCharOp::vstemhm: stems(TGlyphOp::vstem); break;
        case TCharOp::hintmask: case TCharOp::cntrmask: {
            const bool hint = op == TCharOp::hintmask;
            // Operands left before a mask are implicit vstem pairs; they are counted, not emitted.
            if (!s.stack.empty())
                stems(TGlyphOp::unknown);
            s.widthPending = false;
            // hintmask reads at least one byte even with no stems, while cntrmask may read none:
            // 10 stems give 2 bytes.
            const std::size_t bytes = hint ? std::max(1, (s.stems + 7) / 8) : static_cast<std::size_t>((s.stems + 7) / 8);
            // The mask's bytes follow the stems declared, but no glyph has more than 96 stem hints: bits
            // past them are dropped, or a glyph declaring millions makes every mask cost millions.
            const int shown = std::min(s.stems, kMaxStemHints);
            std::vector<double> bits;
            bits.reserve(static_cast<std::size_t>(shown));
            for (int i = 0; i < shown; ++i) {
                // Mask bytes follow the operator and are read most significant bit first; bits
                // past the end of the code read as 0.
                const std::size_t at = cur.pos + i / 8;
                bits.push_back(at < cur.code.size() && (cur.byte(at) >> (7 - i % 8) & 1) ? 1 : 0);
            }
            out.Add(hint ? TGlyphOp::hintmask : TGlyphOp::cntrmask, bits);
            // Steps past every mask byte, including those beyond the 96 bits kept.
            cur.pos += bytes;
            break;
        }
        case TCharOp::rmoveto: {
            // rmoveto takes two operands, so an odd count means a width comes first.
            const std::size_t first = n % 2 == 1 ? 1 : 0;
            s.takeWidth(first == 1);
            out.Add(TGlyphOp::rmoveto, {s.arg(first), s.arg(first + 1)});
            s.stack.clear();
            break;
        }
        case TCharOp::hmoveto: case TCharOp::vmoveto: {
            // h/vmoveto take one operand, so an even count means a width comes first.
            const std::size_t first = s.takeWidth(n % 2 == 0);
            out.Add(TGlyphOp::rmoveto, op == TCharOp::hmoveto ? std::initializer_list<double>{s.arg(first), 0}
                                                              : std::initializer_list<double>{0, s.arg(first)});
            s.stack.clear();
            break;
        }
        case TCharOp::rlineto:
            // Operands are taken in pairs; an odd one left over is dropped by the clear.
            for (std::size_t i = 0; i + 1 < n; i += 2)
                out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)});
            s.stack.clear();
            break;
        case TCharOp::hlineto: case TCharOp::vlineto:
            // Lines alternate between horizontal and vertical, starting with the operator's own.
            for (std::size_t i = 0; i < n; ++i) {
                // "a b c hlineto" gives (a, 0), (0, b), (c, 0).
                const bool horizontal = (i % 2 == 0) == (op == TCharOp::hlineto);
                out.Add(TGlyphOp::rlineto, horizontal ? std::initializer_list<double>{s.arg(i), 0} : std::initializer_list<double>{0, s.arg(i)});
            }
            s.stack.clear();
            break;
        case TCharOp::rrcurveto: case TCharOp::rcurveline: case TCharOp::rlinecurve: case TCharOp::vvcurveto:
        case TCharOp::hhcurveto: case TCharOp::vhcurveto: case TCharOp::hvcurveto:
            AddCurves(op, s, out);
            break;
        case TCharOp::callsubr: case TCharOp::callgsubr: {
            const int index = static_cast<int>(s.pop());
            std::string_view subr;
            if (op == TCharOp::callsubr) {
                // The bias uses the local table that applies: the top-level subroutines when no FD
                // is selected, else the selected FD's, and 0 (bias 107) for an FD past the table.
                const std::size_t count = currentFD_ < 0 ? subrs_.size() : static_cast<std::size_t>(currentFD_) < fdSubrs_.size() ? fdSubrs_[currentFD_].size() : 0;
                GetLocalSubr(index + subrBias(count), subr);
            } else {
                GetGlobalSubr(index + subrBias(globalSubrs_.size()), subr);
            }
            // The subroutine runs in the same state, so the stem count, width and budget carry
            // across the call.
            TranslateType2CharString(subr, s, depth + 1);
            // An endchar inside the subroutine ends the glyph.
            return !s.ended;
        }
        case TCharOp::return_:
            return false;
        case TCharOp::endchar:
            if (n >= 4) {
                // Four operands before endchar are the accent's; a fifth is the width in front of
                // them.
                s.takeWidth(n == 5);
                TranslateType2Accent(s, depth);
            }
            out.Add(TGlyphOp::endchar);
            // Set so the charstrings that called this subroutine stop too.
            s.ended = true;
            return false;
        case TCharOp::hflex: case TCharOp::flex: case TCharOp::hflex1: case TCharOp::flex1:
            AddFlex(op, s, out);
            break;
        default:
            // Escaped operators without a meaning here do nothing; an unknown one-byte operator is kept.
            if (!s.RunArithmetic(op) && static_cast<int>(op) < 32)
                out.Add(TGlyphOp::unknown, {static_cast<double>(op)});
            break;
        }
        return true;
    });
}

void TPDFCFFDecoder::TranslateType2Accent(Type2State &s, int depth) {
    const std::size_t n = s.stack.size();
    // The last four operands are read from the top of the stack, so a width below them does not
    // shift them.
    const double adx = s.arg(n - 4), ady = s.arg(n - 3);
    const std::string_view baseName = StandardEncodingName(static_cast<int>(s.arg(n - 2)));
    const std::string_view accentName = StandardEncodingName(static_cast<int>(s.arg(n - 1)));
    // Cleared first, because the components run in fresh states and the caller's operands are used
    // up.
    s.stack.clear();
    if (baseName.empty() || accentName.empty() || depth >= kMaxSubrDepth)
        return;
    std::string base, accent;
    GetCharString(std::string(baseName), base);
    // currentFD_ is captured after each lookup and set back before each run, so each component
    // calls the subroutines of the FD its own lookup selected.
    const int baseFD = currentFD_;
    GetCharString(std::string(accentName), accent);
    const int accentFD = currentFD_;
    Type2State baseState;
    // The budget passes from caller to base to accent and back, so a composite spends from its
    // glyph's single budget.
    baseState.budget = s.budget;
    currentFD_ = baseFD;
    TranslateType2CharString(base, baseState, depth + 1);
    // A zero takes the place of asb, which Type 2 endchar does not carry.
    commands_.Add(TGlyphOp::seac, {0, adx, ady});
    Type2State accentState;
    accentState.budget = baseState.budget;
    currentFD_ = accentFD;
    TranslateType2CharString(accent, accentState, depth + 1);
    s.budget = accentState.budget;
}

}  // namespace pdf
