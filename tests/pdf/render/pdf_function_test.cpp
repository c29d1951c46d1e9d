/*
 * Builds PDF function objects from dictionary text and checks what they evaluate to. Functions
 * parses a dictionary, moves its entries onto a new stream when the type reads a body, and passes
 * the result to CreatePDFFunction. A table test evaluates each Case and compares every output
 * within 1e-9. Other tests check that malformed dictionaries give no function, that division by
 * zero raises platform exceptions, that the calculator stack is capped and starts empty on each
 * call, and that a stitching function that refers to itself still ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/paint/pdf_function.h"
#include "platform/exceptions.h"

namespace {

using namespace pdf;

// Owns the structure that parses every object, plus the object that reference number 1 resolves
// to. The returned functions may point into that structure, so they should not outlive this
// helper.
class Functions {
public:
    Functions() {
        // Object number 1 resolves to referenced and every other number resolves to null. This
        // lets "1 0 R" in the self-stitching test reach the dictionary itself.
        structure.OnResolve = [this](const TPDFIndRef &, std::int32_t n, std::int32_t, TPDFObject *&result) {
            result = n == 1 ? referenced : nullptr;
        };
    }
    // A function from a dictionary text, with data for a stream (type 0 and 4).
    std::unique_ptr<TPDFFunction> Make(const std::string &dict, const std::string &data = "") {
        TPDFObject *obj = structure.ParseObject(dict);
        // Types 0 and 4 read their body from stream data, so their text is wrapped even when data
        // is empty. A calculator with no program then meets an empty stream rather than a bare
        // dictionary.
        if (!data.empty() || dict.find("/FunctionType 4") != std::string::npos ||
            dict.find("/FunctionType 0") != std::string::npos) {
            TPDFStream *stream = structure.NewStream(data);
            auto *d = pdf_cast<TPDFDictionary>(obj);
            // Copies each parsed entry onto the stream's dictionary. If the text did not parse to
            // a dictionary, the loop does nothing and the stream keeps an empty dictionary.
            for (int i = 0; d && i < d->GetCount(); ++i)
                stream->Dictionary().SetValue(d->GetEntry(i).key->GetValue(), d->GetEntry(i).value);
            obj = stream;
        }
        // A rejected object yields a null pointer, which MalformedDictionariesMakeNoFunction
        // checks through the pointer's truth value.
        return CreatePDFFunction(obj, nullptr);
    }
    TPDFStructure structure;
    TPDFObject *referenced = nullptr;
};

std::vector<double> eval(TPDFFunction &f, std::vector<double> in) {
    // The output is seeded with five 99s, so stale values would show. Evaluates asserts that the
    // size matches the expected count, so Evaluate must leave exactly that many outputs.
    std::vector<double> out = {99, 99, 99, 99, 99};
    f.Evaluate(in, out);
    return out;
}

struct Case {
    const char *dict;
    std::string data;
    std::vector<double> in, out;
};

// Lets gtest name a failing parameter by its dictionary and data rather than by dumping the
// struct's bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.dict << " " << c.data; }

class FunctionTable : public ::testing::TestWithParam<Case> {};

TEST_P(FunctionTable, Evaluates) {
    Functions fs;
    const Case &c = GetParam();
    auto f = fs.Make(c.dict, c.data);
    ASSERT_TRUE(f);
    const std::vector<double> got = eval(*f, c.in);
    ASSERT_EQ(got.size(), c.out.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.out[i], 1e-9) << "output " << i;
}

// Doubles inputs up to 0.5 and gives 1 above it. For example, 0.3 becomes 0.6, and 0.7 takes the
// pop branch and gives 1.
const std::string kProgram = "{ dup 0.5 gt { pop 1 } { 2 mul } ifelse }";
// Two 8-bit samples, the lowest and the highest value. With Range [0 1] and the default Decode,
// they map to 0 and 1, so input 0.4 interpolates to 0.4.
const std::string kS = std::string("\x00\xff", 2);

// Worked cases. In the exponential with C0 [1], C1 [0] and N 1, input 0.25 gives 1 + 0.25 × (0 −
// 1) = 0.75. The 2×2 sampled table holds 0, 10, 20 and 30. At (0.5, 0.5) it interpolates both ways
// to 15. At (0, 1), the second input picks the second row's first sample, 20.
INSTANTIATE_TEST_SUITE_P(
    Table, FunctionTable,
    ::testing::Values(
        // Exponential.
        Case{"<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>", "", {0.25}, {0.75}},
        Case{"<< /FunctionType 2 /Domain [0 1] /N 2 >>", "", {0.5}, {0.25}},
        Case{"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>", "", {1}, {0, 1, 1, 0}},
        // Inputs are clipped to the Domain (no NaN from a negative base), outputs to the Range.
        Case{"<< /FunctionType 2 /Domain [0 1] /N 0.5 >>", "", {-4}, {0}},
        Case{"<< /FunctionType 2 /Domain [0 1] /C1 [4] /Range [0 1] >>", "", {1}, {1}},
        // C0 shorter than C1: missing entries take the defaults 0 and 1.
        Case{"<< /FunctionType 2 /Domain [0 1] /C1 [1 0.5 0.2] >>", "", {1}, {1, 0.5, 0.2}},
        Case{"<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /Range [0 1 0 1 0 1] >>", "", {1}, {1, 1, 1}},
        // Sampled: linear between the samples; Encode and Decode default.
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", kS, {0.4}, {0.4}},
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", kS, {1}, {1}},
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8 /Decode [1 0] >>", kS, {0}, {1}},
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [2] /BitsPerSample 4 >>", "\x0f\xf0", {0},
             {0, 1}},
        Case{"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255] /Size [2 2] /BitsPerSample 8 /Decode [0 255] >>",
             std::string("\x00\x0a\x14\x1e", 4), {0.5, 0.5}, {15}},
        Case{"<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 255] /Size [2 2] /BitsPerSample 8 /Decode [0 255] >>",
             std::string("\x00\x0a\x14\x1e", 4), {0, 1}, {20}},
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 70000] /Size [2] /BitsPerSample 16 /Decode [0 65535] >>",
             "\x12\x34\xff\xff", {0}, {0x1234}},
        // Samples past the end of the data read as 0.
        Case{"<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample 8 >>", "\xff", {1}, {0}},
        // Stitching: the last sub-domain holds its upper end; inputs outside the Domain are clipped.
        Case{"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
             "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> << /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] >>"
             "] >>",
             "", {0.5}, {10}},
        Case{"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
             "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> << /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] >>"
             "] >>",
             "", {1}, {20}},
        Case{"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
             "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> << /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] >>"
             "] >>",
             "", {0.25}, {0.5}},
        Case{"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions ["
             "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] >> << /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] >>"
             "] >>",
             "", {7}, {20}},
        // A missing sub-function still gives outputs of the right count.
        Case{"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Range [0 5 0 5] /Functions [ null "
             "<< /FunctionType 2 /Domain [0 1] /C0 [1 2] /C1 [1 2] >> ] >>",
             "", {0.2}, {0, 0}},
        // Calculator.
        Case{"<< /FunctionType 4 /Domain [0 1] /Range [0 2] >>", kProgram, {0.3}, {0.6}},
        Case{"<< /FunctionType 4 /Domain [0 1] /Range [0 2] >>", kProgram, {0.7}, {1}},
        Case{"<< /FunctionType 4 /Range [0 360] >>", "{ 1 1 atan }", {}, {45}},
        Case{"<< /FunctionType 4 /Range [0 360] >>", "{ -1 0 atan }", {}, {270}},
        Case{"<< /FunctionType 4 /Range [-9 9 -9 9 -9 9] >>", "{ 3.7 cvi -3.7 truncate 2.5 round }", {}, {3, -3, 2}},
        Case{"<< /FunctionType 4 /Range [-99 99 -99 99] >>", "{ 1 3 bitshift 8 -3 bitshift }", {}, {8, 1}},
        Case{"<< /FunctionType 4 /Range [-99 99 -99 99] >>", "{ 7 2 idiv -7 2 mod }", {}, {3, -1}},
        Case{"<< /FunctionType 4 /Range [-99 99 -99 99 -99 99] >>", "{ 90 sin 180 cos 100 log }", {}, {1, -1, 2}},
        // Booleans are truth values: not of true is false.
        Case{"<< /FunctionType 4 /Range [0 9] >>", "{ 1 2 lt not { 5 } { 6 } ifelse }", {}, {6}},
        Case{"<< /FunctionType 4 /Range [0 9] >>", "{ true false or { 5 } if }", {}, {5}},
        Case{"<< /FunctionType 4 /Range [-9 9] >>", "{ 1 not }", {}, {-2}},
        // Stack operators with counts outside the stack stay inside it.
        Case{"<< /FunctionType 4 /Range [0 9 0 9 0 9] >>", "{ 1 2 3 3 1 roll }", {}, {3, 1, 2}},
        Case{"<< /FunctionType 4 /Range [0 9 0 9 0 9] >>", "{ 1 2 3 3 -1 roll }", {}, {2, 3, 1}},
        Case{"<< /FunctionType 4 /Range [0 9 0 9] >>", "{ 1 2 9 copy }", {}, {1, 2}},
        Case{"<< /FunctionType 4 /Range [0 9 0 9] >>", "{ 4 5 7 index }", {}, {5, 0}},
        Case{"<< /FunctionType 4 /Range [0 9 0 9 0 9] >>", "{ 1 2 99 roll exch }", {}, {0, 1, 0}},
        // Comments are skipped; a short stack gives 0 for the missing outputs.
        Case{"<< /FunctionType 4 /Domain [0 1] /Range [0 9 0 9] >>", "{ % 5 5\n 2 }", {0.5}, {0.5, 2}},
        Case{"<< /FunctionType 4 /Range [0 9 0 9] >>", "{ }", {}, {0, 0}}));

// Each text lacks something its type needs, or names an unknown or non-integer type.
TEST(PDFFunctions, MalformedDictionariesMakeNoFunction) {
    Functions fs;
    const char *cases[] = {
        "<< /Domain [0 1] /C0 [0] >>",
        "<< /FunctionType 1 /Domain [0 1] >>",
        "<< /FunctionType 2.5 /Domain [0 1] >>",
        "<< /FunctionType /Two >>",
        "(not a dictionary)",
        // Sampled functions need a Size per input, a Range and a known sample size.
        "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
        "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 7 >>",
        "<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>",
        // Stitching needs its Bounds and functions.
        ("<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] >> "
         "<< /FunctionType 2 /Domain [0 1] >>] >>"),
        "<< /FunctionType 3 /Domain [0 1] /Functions [] >>",
        "<< /FunctionType 4 /Domain [0 1] >>",
    };
    // Make must return null for every entry.
    for (const char *c : cases)
        EXPECT_FALSE(fs.Make(c)) << c;
}

TEST(PDFFunctions, DivisionByZeroRaises) {
    Functions fs;
    // With input 1, the program runs 1 0 div and must raise EZeroDivide. The mod operator below
    // raises a different type, EDivByZero.
    auto div = fs.Make("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 div }");
    EXPECT_THROW(eval(*div, {1}), platform::EZeroDivide);
    auto mod = fs.Make("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 mod }");
    EXPECT_THROW(eval(*mod, {1}), platform::EDivByZero);
    // A Domain of zero width, [1 1], makes the sampled evaluation raise EZeroDivide.
    auto empty = fs.Make("<< /FunctionType 0 /Domain [1 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>", kS);
    EXPECT_THROW(eval(*empty, {1}), platform::EZeroDivide);
}

TEST(PDFFunctions, CalculatorStackIsCappedAndStartsEmpty) {
    Functions fs;
    // Starting from two entries, each copy doubles the stack, reaching 128 entries by the last
    // one. The calculator's cap must stop this with platform::Exception.
    auto grow = fs.Make("<< /FunctionType 4 /Range [0 1] >>", "{ 1 1 2 copy 4 copy 8 copy 16 copy 32 copy 64 copy }");
    EXPECT_THROW(eval(*grow, {}), platform::Exception);
    // Leftovers of one evaluation do not feed the next.
    auto leftover = fs.Make("<< /FunctionType 4 /Domain [0 1] /Range [0 9] >>", "{ 5 5 3 index }");
    // Index 3 reaches below the three entries 1 5 5, and an index outside the stack gives 0. The
    // second call must give the same result, so nothing from the first call may feed it.
    EXPECT_EQ(eval(*leftover, {1}), std::vector<double>{0});
    EXPECT_EQ(eval(*leftover, {1}), std::vector<double>{0});
}

TEST(PDFFunctions, StitchingThatHoldsItselfEnds) {
    Functions fs;
    // Both sub-functions are "1 0 R", which resolves back to this same dictionary, so evaluating
    // the function reaches itself again.
    fs.referenced = fs.structure.ParseObject(
        "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Functions [1 0 R 1 0 R] /Range [0 1] >>");
    auto f = CreatePDFFunction(fs.referenced, nullptr);
    ASSERT_TRUE(f);
    // Evaluation must end rather than recurse without limit, giving the single output 0 that its
    // Range allows.
    EXPECT_EQ(eval(*f, {0.7}), std::vector<double>{0});
}

}  // namespace
