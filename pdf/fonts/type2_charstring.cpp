// Translation of Type 2 (CFF) charstrings into the glyph command list.

#include <algorithm>
#include <cmath>
#include <random>

#include "pdf/fonts/type1_decoder.h"

namespace pdf {

namespace {

int subrBias(std::size_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

constexpr int kMaxStemHints = 96;

}  // namespace

// Stem count and width state belong to the glyph, not to the subroutine being run: a hintmask
// inside a subroutine needs the stems declared before the call.
struct TPDFType1Decoder::Type2State {
    std::vector<double> stack;
    double transient[33] = {};
    int stems = 0;
    bool widthPending = true;
    bool ended = false;
    int budget = kMaxGlyphOperators;
    std::minstd_rand random{12345};

    void push(double v) {
        if (stack.size() < kMaxOperands)
            stack.push_back(v);
    }
    double pop() {
        if (stack.empty())
            return 0;
        const double v = stack.back();
        stack.pop_back();
        return v;
    }
    double arg(std::size_t i) const { return i < stack.size() ? stack[i] : 0.0; }
    // The advance width stands first when the first stack-clearing operator has one operand too many.
    std::size_t takeWidth(bool present) {
        const bool taken = widthPending && present && !stack.empty();
        widthPending = false;
        return taken ? 1 : 0;
    }
};

bool TPDFType1Decoder::TranslateType2Glyph(const std::string &name) {
    commands_.Clear();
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

void TPDFType1Decoder::TranslateType2CharString(std::string_view code, Type2State &s, int depth) {
    if (depth > kMaxSubrDepth)
        return;
    std::size_t pos = 0;
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(code[at]); };
    auto &out = commands_;
    const auto stems = [&](TGlyphOp op) {
        const std::size_t first = s.takeWidth(s.stack.size() % 2 == 1);
        s.stems += static_cast<int>((s.stack.size() - first) / 2);
        if (op != TGlyphOp::unknown)
            out.Add(op, std::span<const double>(s.stack).subspan(first));
        s.stack.clear();
    };
    while (pos < code.size() && !s.ended && --s.budget > 0) {
        const int v = byte(pos++);
        if (v >= 32 || v == 28) {
            if (v == 28) {
                if (pos + 2 > code.size())
                    break;
                s.push(static_cast<std::int16_t>(byte(pos) << 8 | byte(pos + 1)));
                pos += 2;
            } else if (v <= 246) {
                s.push(v - 139);
            } else if (v <= 254) {
                if (pos >= code.size())
                    break;
                const int w = byte(pos++);
                s.push(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
            } else {
                if (pos + 4 > code.size())
                    break;
                const auto fixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(byte(pos)) << 24 | byte(pos + 1) << 16 |
                                                             byte(pos + 2) << 8 | byte(pos + 3));
                pos += 4;
                s.push(fixed / 65536.0);
            }
            continue;
        }
        const std::size_t n = s.stack.size();
        switch (v) {
        case 1: case 18: stems(TGlyphOp::hstem); break;
        case 3: case 23: stems(TGlyphOp::vstem); break;
        case 19: case 20: {
            if (!s.stack.empty())
                stems(TGlyphOp::unknown);
            s.widthPending = false;
            const std::size_t bytes = v == 19 ? std::max(1, (s.stems + 7) / 8) : static_cast<std::size_t>((s.stems + 7) / 8);
            // The mask's bytes follow the stems declared, but no glyph has more than 96 stem hints: bits
            // past them are dropped, or a glyph declaring millions makes every mask cost millions.
            const int shown = std::min(s.stems, kMaxStemHints);
            std::vector<double> bits;
            bits.reserve(static_cast<std::size_t>(shown));
            for (int i = 0; i < shown; ++i) {
                const std::size_t at = pos + i / 8;
                bits.push_back(at < code.size() && (byte(at) >> (7 - i % 8) & 1) ? 1 : 0);
            }
            out.Add(v == 19 ? TGlyphOp::hintmask : TGlyphOp::cntrmask, bits);
            pos += bytes;
            break;
        }
        case 21: {
            const std::size_t first = n % 2 == 1 ? 1 : 0;
            s.takeWidth(first == 1);
            out.Add(TGlyphOp::rmoveto, {s.arg(first), s.arg(first + 1)});
            s.stack.clear();
            break;
        }
        case 22: case 4: {
            const std::size_t first = s.takeWidth(n % 2 == 0);
            out.Add(TGlyphOp::rmoveto, v == 22 ? std::initializer_list<double>{s.arg(first), 0} : std::initializer_list<double>{0, s.arg(first)});
            s.stack.clear();
            break;
        }
        case 5:
            for (std::size_t i = 0; i + 1 < n; i += 2)
                out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)});
            s.stack.clear();
            break;
        case 6: case 7:
            for (std::size_t i = 0; i < n; ++i) {
                const bool horizontal = (i % 2 == 0) == (v == 6);
                out.Add(TGlyphOp::rlineto, horizontal ? std::initializer_list<double>{s.arg(i), 0} : std::initializer_list<double>{0, s.arg(i)});
            }
            s.stack.clear();
            break;
        case 8: {
            std::size_t i = 0;
            for (; i + 6 <= n; i += 6)
                out.Add(TGlyphOp::rrcurveto, std::span<const double>(s.stack).subspan(i, 6), TGlyphTag::rr);
            s.stack.erase(s.stack.begin(), s.stack.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        case 24: {
            std::size_t i = 0;
            for (; i + 8 <= n; i += 6)
                out.Add(TGlyphOp::rrcurveto, std::span<const double>(s.stack).subspan(i, 6));
            out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)}, TGlyphTag::cl);
            s.stack.clear();
            break;
        }
        case 25: {
            std::size_t i = 0;
            for (; i + 8 <= n; i += 2)
                out.Add(TGlyphOp::rlineto, {s.arg(i), s.arg(i + 1)});
            out.Add(TGlyphOp::rrcurveto, {s.arg(i), s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), s.arg(i + 4), s.arg(i + 5)}, TGlyphTag::lc);
            s.stack.clear();
            break;
        }
        case 26: case 27: {
            std::size_t i = n % 2 == 1 ? 1 : 0;
            double d1 = i ? s.arg(0) : 0;
            for (; i + 4 <= n; i += 4, d1 = 0) {
                if (v == 26)
                    out.Add(TGlyphOp::rrcurveto, {d1, s.arg(i), s.arg(i + 1), s.arg(i + 2), 0, s.arg(i + 3)}, TGlyphTag::vv);
                else
                    out.Add(TGlyphOp::rrcurveto, {s.arg(i), d1, s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), 0}, TGlyphTag::hh);
            }
            s.stack.clear();
            break;
        }
        case 30: case 31: {
            // Curves alternate between vertical and horizontal end tangents; an odd last
            // operand is the final curve's otherwise zero end coordinate.
            const bool single = n >= 4 && (n - 4) % 8 <= 1;
            const bool pairs = n >= 8 && n % 8 <= 1;
            bool vertical = v == 30;
            const TGlyphTag base = v == 30 ? TGlyphTag::vh1 : TGlyphTag::hv1;
            const auto curve = [&](std::size_t i, TGlyphTag tag) {
                const double last = i + 4 == n - 1 ? s.arg(n - 1) : 0;
                if (vertical)
                    out.Add(TGlyphOp::rrcurveto, {0, s.arg(i), s.arg(i + 1), s.arg(i + 2), s.arg(i + 3), last}, tag);
                else
                    out.Add(TGlyphOp::rrcurveto, {s.arg(i), 0, s.arg(i + 1), s.arg(i + 2), last, s.arg(i + 3)}, tag);
                vertical = !vertical;
            };
            const auto tag = [&](int k) { return static_cast<TGlyphTag>(static_cast<int>(base) + k); };
            if (single) {
                curve(0, tag(0));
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
        case 10: case 29: {
            const int index = static_cast<int>(s.pop());
            std::string_view subr;
            if (v == 10) {
                const std::size_t count = currentFD_ < 0 ? subrs_.size() : static_cast<std::size_t>(currentFD_) < fdSubrs_.size() ? fdSubrs_[currentFD_].size() : 0;
                GetLocalSubr(index + subrBias(count), subr);
            } else {
                GetGlobalSubr(index + subrBias(globalSubrs_.size()), subr);
            }
            TranslateType2CharString(subr, s, depth + 1);
            break;
        }
        case 11:
            return;
        case 14:
            if (n >= 4) {
                s.takeWidth(n == 5);
                TranslateType2Accent(s, depth);
            }
            out.Add(TGlyphOp::endchar);
            s.ended = true;
            return;
        case 12: {
            if (pos >= code.size())
                return;
            const int escape = byte(pos++);
            switch (escape) {
            case 3: { const double b = s.pop(), a = s.pop(); s.push(a != 0 && b != 0 ? 1 : 0); break; }
            case 4: { const double b = s.pop(), a = s.pop(); s.push(a != 0 || b != 0 ? 1 : 0); break; }
            case 5: s.push(s.pop() == 0 ? 1 : 0); break;
            case 9: s.push(std::fabs(s.pop())); break;
            case 10: { const double b = s.pop(), a = s.pop(); s.push(a + b); break; }
            case 11: { const double b = s.pop(), a = s.pop(); s.push(a - b); break; }
            case 12: { const double b = s.pop(), a = s.pop(); s.push(b == 0 ? 0 : a / b); break; }
            case 14: s.push(-s.pop()); break;
            case 15: { const double b = s.pop(), a = s.pop(); s.push(a == b ? 1 : 0); break; }
            case 18: s.pop(); break;
            case 20: {
                const double i = s.pop(), value = s.pop();
                if (i >= 0 && i <= 32)
                    s.transient[static_cast<int>(i)] = value;
                break;
            }
            case 21: {
                const double i = s.pop();
                s.push(i >= 0 && i <= 32 ? s.transient[static_cast<int>(i)] : 0);
                break;
            }
            case 22: {
                const double b = s.pop(), a = s.pop(), s2 = s.pop(), s1 = s.pop();
                s.push(a <= b ? s1 : s2);
                break;
            }
            case 23: {
                const double r = (s.random() % 65536) / 65536.0;
                s.push(r == 0 ? 1 : r);
                break;
            }
            case 24: { const double b = s.pop(), a = s.pop(); s.push(a * b); break; }
            case 26: { const double a = s.pop(); s.push(a < 0 ? 0 : std::sqrt(a)); break; }
            case 27: { const double a = s.pop(); s.push(a); s.push(a); break; }
            case 28: { const double b = s.pop(), a = s.pop(); s.push(b); s.push(a); break; }
            case 29: {
                const double i = s.pop();
                const std::size_t size = s.stack.size();
                if (i < 0)
                    s.push(size ? s.stack.back() : 0);
                else
                    s.push(i < size ? s.stack[size - 1 - static_cast<std::size_t>(i)] : 0);
                break;
            }
            case 30: {
                const double jv = s.pop(), nv = s.pop();
                const std::size_t size = s.stack.size();
                if (nv > 0 && size >= 2 && std::isfinite(jv)) {
                    const std::size_t count = std::min(static_cast<std::size_t>(std::min(nv, 1e6)), size);
                    const auto first = s.stack.end() - static_cast<std::ptrdiff_t>(count);
                    const long long shift = static_cast<long long>(std::fmod(jv, static_cast<double>(count)));
                    const std::size_t right = static_cast<std::size_t>((shift % static_cast<long long>(count) + static_cast<long long>(count)) % static_cast<long long>(count));
                    std::rotate(first, s.stack.end() - static_cast<std::ptrdiff_t>(right), s.stack.end());
                }
                break;
            }
            case 34:
                out.Add(TGlyphOp::t2flex, {s.arg(0), 0, s.arg(1), s.arg(2), s.arg(3), 0, s.arg(4), 0, s.arg(5), -s.arg(2), s.arg(6), 0, 50});
                s.stack.clear();
                break;
            case 35: {
                double a[13];
                for (int i = 0; i < 13; ++i)
                    a[i] = s.arg(i);
                out.Add(TGlyphOp::t2flex, std::span<const double>(a));
                s.stack.clear();
                break;
            }
            case 36:
                out.Add(TGlyphOp::t2flex, {s.arg(0), s.arg(1), s.arg(2), s.arg(3), s.arg(4), 0, s.arg(5), 0, s.arg(6), s.arg(7), s.arg(8),
                                           -(s.arg(1) + s.arg(3) + s.arg(7)), 50});
                s.stack.clear();
                break;
            case 37: {
                double a[13], dx = 0, dy = 0;
                for (int i = 0; i < 10; ++i) {
                    a[i] = s.arg(i);
                    (i % 2 ? dy : dx) += a[i];
                }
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
            default: break;
            }
            break;
        }
        default:
            out.Add(TGlyphOp::unknown, {static_cast<double>(v)});
            break;
        }
    }
}

void TPDFType1Decoder::TranslateType2Accent(Type2State &s, int depth) {
    const std::size_t n = s.stack.size();
    const double adx = s.arg(n - 4), ady = s.arg(n - 3);
    const std::string_view baseName = StandardEncodingName(static_cast<int>(s.arg(n - 2)));
    const std::string_view accentName = StandardEncodingName(static_cast<int>(s.arg(n - 1)));
    s.stack.clear();
    if (baseName.empty() || accentName.empty() || depth >= kMaxSubrDepth)
        return;
    std::string base, accent;
    GetCharString(std::string(baseName), base);
    const int baseFD = currentFD_;
    GetCharString(std::string(accentName), accent);
    const int accentFD = currentFD_;
    Type2State baseState;
    baseState.budget = s.budget;
    currentFD_ = baseFD;
    TranslateType2CharString(base, baseState, depth + 1);
    commands_.Add(TGlyphOp::seac, {0, adx, ady});
    Type2State accentState;
    accentState.budget = baseState.budget;
    currentFD_ = accentFD;
    TranslateType2CharString(accent, accentState, depth + 1);
    s.budget = accentState.budget;
}

}  // namespace pdf
