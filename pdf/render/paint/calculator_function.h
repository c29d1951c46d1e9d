#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/paint/function_base.h"

namespace pdf {

// Type 4: a PostScript calculator program, parsed once into operations and run per evaluation on
// a stack that starts empty each time. Truth values are their own kind (not of true is false); if
// and ifelse also take the number 1 as true.
class TPDFType4Function final : public TPDFFunction {
public:
    TPDFType4Function(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range,
                      std::string_view program);
    void Evaluate(std::span<const double> inputs, std::vector<double> &outputs) override;
    std::unique_ptr<TPDFFunction> Clone() const override { return std::make_unique<TPDFType4Function>(*this); }

    // The stack holds at most this many values; a program that pushes more fails.
    static constexpr std::size_t kMaxStack = 100;

    enum class Op : std::uint8_t {
        Number, Procedure, Add, Sub, Mul, Div, Idiv, Mod, Neg, Abs, Ceiling, Floor, Round, Truncate, Cvi, Cvr,
        Sqrt, Sin, Cos, Atan, Exp, Ln, Log, Eq, Ne, Gt, Ge, Lt, Le, And, Or, Xor, Not, Bitshift, True, False,
        Pop, Exch, Dup, Copy, Index, Roll, If, IfElse
    };

private:
    struct Step {
        Op op;
        double number = 0;   // Number
        int procedure = 0;   // Procedure: index into procedures_
    };
    struct Value {
        double number = 0;
        bool isBool = false;
        bool truth = false;
        double AsNumber() const { return isBool ? (truth ? 1 : 0) : number; }
    };

    void Parse(std::string_view program);
    void Run(int procedure, int depth);
    void Push(Value v);
    void PushNumber(double v) { Push(Value{v, false, false}); }
    void PushBool(bool b) { Push(Value{0, true, b}); }
    Value Pop();
    double PopNumber() { return Pop().AsNumber(); }
    std::int32_t PopInt();
    static bool Truth(const Value &v);
    void Apply(Op op);

    // Procedure 0 is the program itself.
    std::vector<std::vector<Step>> procedures_;
    std::vector<Value> stack_;
    // Procedures met since the last if or ifelse.
    std::vector<int> collected_;
};

}  // namespace pdf
