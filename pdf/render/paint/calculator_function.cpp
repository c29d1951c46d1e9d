/*
 * Evaluates PDF Type 4 (PostScript calculator) functions. Parse reads the program text once into
 * numbered step lists: procedure 0 is the top level, and each braced procedure becomes its own
 * list, reached through a Procedure step that holds its index. Evaluate pushes the inputs clipped
 * to the domain, runs procedure 0, and pops the outputs clipped to the range. Procedures never go
 * on the value stack; a side list collects them until the next if or ifelse takes them. steps_
 * adds up the work done, and the stack size, nesting depth and token count are each capped.
 */
#include "pdf/render/paint/calculator_function.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "pdf/base/pdf_number.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

using Op = TPDFType4Function::Op;

// Parse looks a word up here by a linear scan; a lowercase word that is not listed adds no step
// and is skipped.
constexpr std::pair<std::string_view, Op> kOperators[] = {
    {"add", Op::Add},       {"sub", Op::Sub},       {"mul", Op::Mul},         {"div", Op::Div},
    {"idiv", Op::Idiv},     {"mod", Op::Mod},       {"neg", Op::Neg},         {"abs", Op::Abs},
    {"ceiling", Op::Ceiling}, {"floor", Op::Floor}, {"round", Op::Round},     {"truncate", Op::Truncate},
    {"cvi", Op::Cvi},       {"cvr", Op::Cvr},       {"sqrt", Op::Sqrt},       {"sin", Op::Sin},
    {"cos", Op::Cos},       {"atan", Op::Atan},     {"exp", Op::Exp},         {"ln", Op::Ln},
    {"log", Op::Log},       {"eq", Op::Eq},         {"ne", Op::Ne},           {"gt", Op::Gt},
    {"ge", Op::Ge},         {"lt", Op::Lt},         {"le", Op::Le},           {"and", Op::And},
    {"or", Op::Or},         {"xor", Op::Xor},       {"not", Op::Not},         {"bitshift", Op::Bitshift},
    {"true", Op::True},     {"false", Op::False},   {"pop", Op::Pop},         {"exch", Op::Exch},
    {"dup", Op::Dup},       {"copy", Op::Copy},     {"index", Op::Index},     {"roll", Op::Roll},
    {"if", Op::If},         {"ifelse", Op::IfElse},
};

// The six PDF white-space characters: NUL, tab, line feed, form feed, carriage return and space.
constexpr bool isWhite(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The next token of a calculator program: a brace, or a word up to white space, a brace or a comment.
std::string_view nextToken(std::string_view text, std::size_t &pos) {
    // Skips white space and any run of comments, each from a "%" to the end of its line, until a
    // token starts or the text ends.
    for (;;) {
        while (pos < text.size() && isWhite(static_cast<unsigned char>(text[pos])))
            ++pos;
        // An empty view marks the end of the program; Parse stops on it.
        if (pos >= text.size())
            return {};
        if (text[pos] != '%')
            break;
        while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    }
    const std::size_t start = pos++;
    // A brace is always a token of one character, so "{1" gives "{" and then "1".
    if (text[start] != '{' && text[start] != '}')
        while (pos < text.size() && !isWhite(static_cast<unsigned char>(text[pos])) && text[pos] != '{' &&
               text[pos] != '}' && text[pos] != '%')
            ++pos;
    return text.substr(start, pos - start);
}

// Degrees per radian: sin and cos take their angle in degrees, and atan returns one in degrees.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// Procedures nest at most this deep; the rest of a deeper program is not read.
constexpr std::size_t kMaxNesting = 64;
// Tokens of a program read at most, all procedures together (real programs hold some hundreds):
// the rest of a longer one is not read, so that its operations stay within some tens of MB.
constexpr std::size_t kMaxTokens = std::size_t{1} << 20;

}  // namespace

// The stack is reserved at its cap here, so pushes during evaluation never reallocate it.
TPDFType4Function::TPDFType4Function(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range,
                                     std::string_view program)
    : TPDFFunction(dict, std::move(domain), std::move(range)) {
    Parse(program);
    stack_.reserve(kMaxStack);
}

void TPDFType4Function::Parse(std::string_view program) {
    procedures_.emplace_back();
    // The indices of the procedures still open, innermost last; 0 is the top level and is never
    // closed.
    std::vector<int> open{0};
    std::size_t pos = 0;
    bool first = true;
    std::size_t read = 0;
    // The check comes after the empty test, so at most kMaxTokens tokens are read and the rest of
    // the program is ignored.
    for (std::string_view token = nextToken(program, pos); !token.empty() && read++ < kMaxTokens;
         token = nextToken(program, pos)) {
        // The program's own outer brace.
        if (std::exchange(first, false) && token == "{")
            continue;
        // This reference is used before procedures_ grows below; emplace_back may reallocate and
        // leave it dangling.
        std::vector<Step> &into = procedures_[static_cast<std::size_t>(open.back())];
        if (token == "{") {
            // Reaching the nesting cap ends the whole parse, not just that brace: the steps read
            // so far are kept.
            if (open.size() > kMaxNesting)
                return;
            const int index = static_cast<int>(procedures_.size());
            into.push_back(Step{Op::Procedure, 0, index});
            procedures_.emplace_back();
            open.push_back(index);
        } else if (token == "}") {
            // A stray closing brace at the top level is ignored, and that includes the one
            // matching the skipped outer brace.
            if (open.size() > 1)
                open.pop_back();
        } else if (token.front() >= 'a' && token.front() <= 'z') {
            for (const auto &[name, op] : kOperators)
                if (name == token) {
                    into.push_back(Step{op});
                    break;
                }
        } else {
            // Any token that does not start with a lowercase letter becomes a number, for example
            // "-0.5" or ".25".
            into.push_back(Step{Op::Number, PDFTextToFloat(token)});
        }
    }
}

void TPDFType4Function::Evaluate(std::span<const double> inputs, std::vector<double> &outputs) {
    stack_.clear();
    collected_.clear();
    for (int i = 0; i < InputCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        // An input that is missing counts as 0, which is then clipped to its domain.
        PushNumber(ClipToDomain(i, k < inputs.size() ? inputs[k] : 0));
    }
    Run(0, 0);
    outputs.assign(static_cast<std::size_t>(OutputCount()), 0.0);
    // The outputs are filled from the last one back, so the value on top of the stack becomes the
    // last output.
    for (std::size_t j = outputs.size(); j-- > 0;)
        outputs[j] = PopNumber();
    ClipToRange(outputs);
}

void TPDFType4Function::Run(int procedure, int depth) {
    const std::vector<Step> &steps = procedures_[static_cast<std::size_t>(procedure)];
    // Each run adds its whole step count, so a procedure inside a loop of ifs is counted every
    // time it runs.
    steps_ += static_cast<std::int64_t>(steps.size());
    for (const Step &step : steps) {
        switch (step.op) {
        case Op::Number:
            PushNumber(step.number);
            break;
        case Op::Procedure:
            // The procedure is only collected here; it runs when the next if or ifelse chooses it.
            collected_.push_back(step.procedure);
            break;
        case Op::If:
        case Op::IfElse: {
            const bool condition = Truth(Pop());
            // The collected procedures are taken and the list is cleared before the branch runs,
            // so procedures collected inside the branch start from an empty list. With "{A} {B}
            // ifelse" and a false condition, B runs.
            const std::vector<int> procs = std::exchange(collected_, {});
            if (step.op == Op::If) {
                if (condition && !procs.empty())
                    Run(procs[0], depth + 1);
            } else if (procs.size() >= 2) {
                Run(condition ? procs[0] : procs[1], depth + 1);
            }
            break;
        }
        default:
            Apply(step.op);
        }
    }
}

void TPDFType4Function::Push(Value v) {
    // Throwing here aborts the evaluation; because Push throws before going past kMaxStack, the
    // reserved capacity is always enough.
    if (stack_.size() >= kMaxStack)
        throw platform::Exception("PostScript calculator function: stack overflow");
    stack_.push_back(v);
}

TPDFType4Function::Value TPDFType4Function::Pop() {
    // Popping an empty stack gives a default Value instead of failing.
    if (stack_.empty())
        return {};
    const Value v = stack_.back();
    stack_.pop_back();
    return v;
}

std::int32_t TPDFType4Function::PopInt() { return platform::RoundToInt(PopNumber()); }

// A number counts as true only when it rounds to 1: 0.7 is true, 2 is false.
bool TPDFType4Function::Truth(const Value &v) { return v.isBool ? v.truth : platform::RoundToInt(v.number) == 1; }

void TPDFType4Function::Apply(Op op) {
    switch (op) {
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: {
        const double b = PopNumber(), a = PopNumber();
        if (op == Op::Div && b == 0)
            throw platform::EZeroDivide(platform::msg::SZeroDivide);
        PushNumber(op == Op::Add ? a + b : op == Op::Sub ? a - b : op == Op::Mul ? a * b : a / b);
        break;
    }
    case Op::Idiv: case Op::Mod: {
        // Both operands are rounded and held in 64 bits, so the quotient truncates toward zero: -7
        // idiv 2 gives -3, and -7 mod 2 gives -1.
        const std::int64_t b = PopInt(), a = PopInt();
        if (b == 0)
            throw platform::EDivByZero(platform::msg::SDivByZero);
        PushNumber(static_cast<double>(op == Op::Idiv ? a / b : a % b));
        break;
    }
    case Op::Neg: PushNumber(-PopNumber()); break;
    case Op::Abs: PushNumber(std::fabs(PopNumber())); break;
    case Op::Ceiling: PushNumber(std::ceil(PopNumber())); break;
    case Op::Floor: PushNumber(std::floor(PopNumber())); break;
    // Ties round to even: 2.5 gives 2 and 3.5 gives 4.
    case Op::Round: PushNumber(platform::RoundHalfEven(PopNumber())); break;
    // The result stays a double; only the fraction is dropped.
    case Op::Truncate: case Op::Cvi: PushNumber(std::trunc(PopNumber())); break;
    case Op::Cvr: PushNumber(PopNumber()); break;
    case Op::Sqrt: PushNumber(std::sqrt(PopNumber())); break;
    case Op::Sin: PushNumber(std::sin(PopNumber() / kDegrees)); break;
    case Op::Cos: PushNumber(std::cos(PopNumber() / kDegrees)); break;
    case Op::Atan: {
        const double den = PopNumber(), num = PopNumber();
        // The result is put into [0, 360): a numerator of -1 over a denominator of 0 gives -90,
        // which becomes 270. A tiny negative angle that rounds up to 360 is pushed as 0.
        double angle = std::atan2(num, den) * kDegrees;
        if (angle < 0)
            angle += 360;
        PushNumber(angle >= 360 ? 0 : angle);
        break;
    }
    case Op::Exp: {
        const double exponent = PopNumber(), base = PopNumber();
        PushNumber(std::pow(base, exponent));
        break;
    }
    case Op::Ln: PushNumber(std::log(PopNumber())); break;
    case Op::Log: PushNumber(std::log10(PopNumber())); break;
    case Op::Eq: case Op::Ne: case Op::Gt: case Op::Ge: case Op::Lt: case Op::Le: {
        const double b = PopNumber(), a = PopNumber();
        const bool r = op == Op::Eq ? a == b : op == Op::Ne ? a != b : op == Op::Gt ? a > b
                     : op == Op::Ge ? a >= b : op == Op::Lt ? a < b : a <= b;
        PushBool(r);
        break;
    }
    case Op::And: case Op::Or: case Op::Xor: {
        const Value b = Pop(), a = Pop();
        // Two booleans combine logically. Any other pair is rounded to 32-bit integers and
        // combined bit by bit: 12 10 and gives 8.
        if (a.isBool && b.isBool) {
            PushBool(op == Op::And ? a.truth && b.truth : op == Op::Or ? a.truth || b.truth : a.truth != b.truth);
        } else {
            const std::int32_t x = platform::RoundToInt(a.AsNumber()), y = platform::RoundToInt(b.AsNumber());
            PushNumber(op == Op::And ? x & y : op == Op::Or ? x | y : x ^ y);
        }
        break;
    }
    case Op::Not: {
        const Value a = Pop();
        if (a.isBool)
            PushBool(!a.truth);
        else
            PushNumber(~platform::RoundToInt(a.number));
        break;
    }
    case Op::Bitshift: {
        const std::int32_t shift = PopInt();
        const auto value = static_cast<std::uint32_t>(PopInt());
        std::uint32_t r = 0;
        // The value is shifted as unsigned, so a right shift brings in zeros: -8 -1 bitshift gives
        // 2147483644. Shifts of 32 or more places either way give 0.
        if (shift >= 0 && shift < 32)
            r = value << shift;
        else if (shift < 0 && shift > -32)
            r = value >> -shift;
        // The bits are read back as signed: 1 31 bitshift gives -2147483648.
        PushNumber(static_cast<std::int32_t>(r));
        break;
    }
    case Op::True: PushBool(true); break;
    case Op::False: PushBool(false); break;
    case Op::Pop: Pop(); break;
    case Op::Exch: {
        const Value b = Pop(), a = Pop();
        Push(b);
        Push(a);
        break;
    }
    case Op::Dup: {
        // dup on an empty stack pushes a default Value.
        const Value a = stack_.empty() ? Value{} : stack_.back();
        Push(a);
        break;
    }
    case Op::Copy: {
        const std::int32_t count = PopInt();
        // The count is clamped to the stack's depth, so a negative or too-large count copies
        // nothing or everything. The copied values are added to the step count.
        const std::int64_t n = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(stack_.size()));
        const std::size_t from = stack_.size() - static_cast<std::size_t>(n);
        steps_ += n;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
            Push(stack_[from + i]);
        break;
    }
    case Op::Index: {
        const std::int64_t n = PopInt();
        const auto size = static_cast<std::int64_t>(stack_.size());
        // 0 index works like dup; an index past the bottom of the stack pushes a default Value.
        Push(n >= 0 && n < size ? stack_[static_cast<std::size_t>(size - 1 - n)] : Value{});
        break;
    }
    case Op::Roll: {
        const std::int64_t j = PopInt();
        const std::int32_t count = PopInt();
        const std::int64_t n = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(stack_.size()));
        if (n == 0)
            break;
        // The shift is put into [0, n) for negative j too. With a b c on the stack, 3 1 roll gives
        // c a b, and 3 -1 roll gives shift 2 and b c a.
        const std::int64_t shift = ((j % n) + n) % n;
        steps_ += n;
        const auto first = stack_.end() - static_cast<std::ptrdiff_t>(n);
        std::rotate(first, stack_.end() - static_cast<std::ptrdiff_t>(shift), stack_.end());
        break;
    }
    default:
        break;
    }
}

}  // namespace pdf
