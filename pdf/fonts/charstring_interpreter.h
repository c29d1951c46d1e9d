#pragma once

// The one charstring interpreter under the Type 1 and the CFF (Type 2) front ends: operand
// decoding, the operand stack, the work budget and the arithmetic operators are shared; each front
// end handles the drawing and hint operators by name.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace pdf {

// Charstring operators by name; an escaped operator (12 x) is 1200 + x. One code means the same
// operator in both types where both have it.
enum class TCharOp : int {
    hstem = 1, vstem = 3, vmoveto = 4, rlineto = 5, hlineto = 6, vlineto = 7, rrcurveto = 8, closepath = 9,
    callsubr = 10, return_ = 11, hsbw = 13, endchar = 14, hstemhm = 18, hintmask = 19, cntrmask = 20,
    rmoveto = 21, hmoveto = 22, vstemhm = 23, rcurveline = 24, rlinecurve = 25, vvcurveto = 26,
    hhcurveto = 27, callgsubr = 29, vhcurveto = 30, hvcurveto = 31,
    dotsection = 1200, vstem3 = 1201, hstem3 = 1202, and_ = 1203, or_ = 1204, not_ = 1205, seac = 1206,
    sbw = 1207, abs = 1209, add = 1210, sub = 1211, div = 1212, neg = 1214, eq = 1215, callothersubr = 1216,
    pop = 1217, drop = 1218, put = 1220, get = 1221, ifelse = 1222, random = 1223, mul = 1224, sqrt = 1226,
    dup = 1227, exch = 1228, index = 1229, roll = 1230, setcurrentpoint = 1233, hflex = 1234, flex = 1235,
    hflex1 = 1236, flex1 = 1237,
};

enum class TCharStringType { Type1, Type2 };

// The state one glyph's charstrings share, subroutines included: operands and the work budget.
struct TCharStringMachine {
    static constexpr std::size_t kMaxOperands = 48;
    static constexpr int kTransientCells = 33;

    std::vector<double> stack;
    int budget = 0;
    double transient[kTransientCells] = {};
    std::minstd_rand randomSource{12345};

    // Operands past the limit are dropped; pops of an empty stack give 0.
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

    // Runs an arithmetic or storage operator (and, add, div, dup, roll, ...); false for any other.
    bool RunArithmetic(TCharOp op);
};

// The bytes of a charstring behind the cursor: an operator handler reads the hint mask bytes
// that follow hintmask and cntrmask.
struct TCharStringCursor {
    std::string_view code;
    std::size_t pos = 0;
    std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(code[at]); }
};

// Decodes the operands of one charstring onto machine's stack and hands each operator to
// onOperator(op, cursor), which returns false to leave this charstring (return, endchar). Stops at
// the end of the bytes, at a number cut short, or when the budget is spent (every operand and
// operator costs one). Type 2 adds the 16-bit operand (28) and reads 255 as 16.16 fixed point.
template <class OnOperator>
void RunCharString(std::string_view code, TCharStringType type, TCharStringMachine &machine, OnOperator &&onOperator) {
    TCharStringCursor cur{code, 0};
    const bool type2 = type == TCharStringType::Type2;
    while (cur.pos < code.size() && --machine.budget > 0) {
        const int v = cur.byte(cur.pos++);
        if (type2 && v == 28) {
            if (cur.pos + 2 > code.size())
                return;
            machine.push(static_cast<std::int16_t>(cur.byte(cur.pos) << 8 | cur.byte(cur.pos + 1)));
            cur.pos += 2;
            continue;
        }
        if (v >= 32) {
            if (v <= 246) {
                machine.push(v - 139);
            } else if (v <= 254) {
                if (cur.pos >= code.size())
                    return;
                const int w = cur.byte(cur.pos++);
                machine.push(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
            } else {
                if (cur.pos + 4 > code.size())
                    return;
                const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(cur.byte(cur.pos)) << 24 |
                                                         cur.byte(cur.pos + 1) << 16 | cur.byte(cur.pos + 2) << 8 |
                                                         cur.byte(cur.pos + 3));
                cur.pos += 4;
                machine.push(type2 ? n / 65536.0 : n);
            }
            continue;
        }
        int op = v;
        if (v == 12) {
            if (cur.pos >= code.size())
                return;
            op = 1200 + cur.byte(cur.pos++);
        }
        if (!onOperator(static_cast<TCharOp>(op), cur))
            return;
    }
}

inline bool TCharStringMachine::RunArithmetic(TCharOp op) {
    switch (op) {
    case TCharOp::and_: { const double b = pop(), a = pop(); push(a != 0 && b != 0 ? 1 : 0); return true; }
    case TCharOp::or_: { const double b = pop(), a = pop(); push(a != 0 || b != 0 ? 1 : 0); return true; }
    case TCharOp::not_: push(pop() == 0 ? 1 : 0); return true;
    case TCharOp::abs: push(std::fabs(pop())); return true;
    case TCharOp::add: { const double b = pop(), a = pop(); push(a + b); return true; }
    case TCharOp::sub: { const double b = pop(), a = pop(); push(a - b); return true; }
    case TCharOp::div: { const double b = pop(), a = pop(); push(b == 0 ? 0 : a / b); return true; }
    case TCharOp::neg: push(-pop()); return true;
    case TCharOp::eq: { const double b = pop(), a = pop(); push(a == b ? 1 : 0); return true; }
    case TCharOp::drop: pop(); return true;
    case TCharOp::put: {
        const double i = pop(), value = pop();
        if (i >= 0 && i <= kTransientCells - 1)
            transient[static_cast<int>(i)] = value;
        return true;
    }
    case TCharOp::get: {
        const double i = pop();
        push(i >= 0 && i <= kTransientCells - 1 ? transient[static_cast<int>(i)] : 0);
        return true;
    }
    case TCharOp::ifelse: {
        const double b = pop(), a = pop(), s2 = pop(), s1 = pop();
        push(a <= b ? s1 : s2);
        return true;
    }
    case TCharOp::random: {
        const double r = (randomSource() % 65536) / 65536.0;
        push(r == 0 ? 1 : r);
        return true;
    }
    case TCharOp::mul: { const double b = pop(), a = pop(); push(a * b); return true; }
    case TCharOp::sqrt: { const double a = pop(); push(a < 0 ? 0 : std::sqrt(a)); return true; }
    case TCharOp::dup: { const double a = pop(); push(a); push(a); return true; }
    case TCharOp::exch: { const double b = pop(), a = pop(); push(b); push(a); return true; }
    case TCharOp::index: {
        const double i = pop();
        const std::size_t size = stack.size();
        if (i < 0)
            push(size ? stack.back() : 0);
        else
            push(i < size ? stack[size - 1 - static_cast<std::size_t>(i)] : 0);
        return true;
    }
    case TCharOp::roll: {
        const double jv = pop(), nv = pop();
        const std::size_t size = stack.size();
        if (nv > 0 && size >= 2 && std::isfinite(jv)) {
            const std::size_t count = std::min(static_cast<std::size_t>(std::min(nv, 1e6)), size);
            const auto first = stack.end() - static_cast<std::ptrdiff_t>(count);
            const auto n = static_cast<long long>(count);
            const long long shift = static_cast<long long>(std::fmod(jv, static_cast<double>(count)));
            const auto right = static_cast<std::size_t>((shift % n + n) % n);
            std::rotate(first, stack.end() - static_cast<std::ptrdiff_t>(right), stack.end());
        }
        return true;
    }
    default: return false;
    }
}

}  // namespace pdf
