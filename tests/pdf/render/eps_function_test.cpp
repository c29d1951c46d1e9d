#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/render/outputs/eps_function.h"
#include "pdf/render/paint/pdf_function.h"
#include "support/test_support.h"

namespace {

using namespace pdf;

// A function object from a dictionary text, a stream when it has data (types 0 and 4).
TPDFObject *makeFunction(TPDFStructure &structure, const std::string &dict, const std::string &data) {
    TPDFObject *obj = structure.ParseObject(dict);
    if (data.empty())
        return obj;
    TPDFStream *stream = structure.NewStream(data);
    auto *d = pdf_cast<TPDFDictionary>(obj);
    for (int i = 0; d && i < d->GetCount(); ++i)
        stream->Dictionary().SetValue(d->GetEntry(i).key->GetValue(), d->GetEntry(i).value);
    return stream;
}

// What Ghostscript leaves on the stack after the procedure runs on each set of inputs, bottom
// first: one run of Ghostscript for them all.
std::vector<std::vector<double>> runInGhostscript(const std::string &procedure, const std::vector<std::vector<double>> &inputs) {
    std::ostringstream program;
    for (const std::vector<double> &in : inputs) {
        program << "mark ";
        for (double v : in)
            program << v << " ";
        program << procedure << " exec counttomark array astore { = } forall pop (;) =\n";
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "f.ps", program.str());
    std::vector<std::vector<double>> out(1);
    if (FILE *pipe = popen(("gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE '" + (dir / "f.ps").string() + "' 2>&1").c_str(), "r")) {
        char word[64];
        while (std::fscanf(pipe, "%63s", word) == 1) {
            if (std::string(word) == ";")
                out.emplace_back();
            else
                out.back().push_back(std::atof(word));
        }
        pclose(pipe);
    }
    out.pop_back();
    return out;
}

struct Case {
    const char *what;
    std::string dict, data;
    std::vector<std::vector<double>> inputs;
};

// Each kind of function written as a procedure gives in Ghostscript what our evaluator gives, at
// inputs inside, at the edges of and beyond the domain.
TEST(EPSFunction, ProceduresComputeWhatTheFunctionsEvaluate) {
    if (!testsupport::requireTools({"gs"}))
        return;
    const std::vector<std::vector<double>> oneInput = {{-0.5}, {0}, {0.2}, {0.5}, {0.73}, {1}, {1.5}};
    const std::string toRed = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>";
    const std::string toBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 2 >>";
    const std::vector<Case> cases = {
        {"exponential, three outputs", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.5 1] /C1 [1 0.25 0] /N 1 >>", "", oneInput},
        {"exponential, a fractional power over a wider domain",
         "<< /FunctionType 2 /Domain [0 2] /C0 [0.2] /C1 [0.6] /N 0.5 >>", "", {{0}, {0.5}, {2}, {3}}},
        {"stitching two exponentials, one encoded backwards",
         "<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 1 0] /Functions [" + toRed + " " + toBlue + "] >>", "",
         oneInput},
        {"calculator, two inputs", "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] >>",
         "{ 2 copy mul 3 1 roll % a comment } { braces\n add 2 div 0.5 }", {{0, 0}, {0.3, 0.6}, {1, 0.5}}},
        {"calculator, one input with conditionals",
         "<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1] >>",
         "{ dup 0.5 lt { 2 mul 0 } { 1 exch sub dup } ifelse }", oneInput},
        {"sampled, one input", "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1] /Size [3] /BitsPerSample 8 >>",
         std::string("\x00\xff\x80\x40\xff\x00", 6), oneInput},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPDFStructure structure;
        TPDFObject *object = makeFunction(structure, c.dict, c.data);
        const std::optional<std::string> procedure = EPSFunctionProcedure(object, nullptr);
        ASSERT_TRUE(procedure);
        std::unique_ptr<TPDFFunction> function = CreatePDFFunction(object, nullptr);
        ASSERT_TRUE(function);
        const std::vector<std::vector<double>> results = runInGhostscript(*procedure, c.inputs);
        ASSERT_EQ(results.size(), c.inputs.size()) << *procedure;
        for (std::size_t k = 0; k < c.inputs.size(); ++k) {
            const std::vector<double> &in = c.inputs[k], &got = results[k];
            SCOPED_TRACE(in[0]);
            std::vector<double> expected;
            function->Evaluate(in, expected);
            ASSERT_EQ(got.size(), expected.size()) << *procedure;
            // A sampled function is read back from bytes.
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], expected[i], 0.01) << *procedure;
        }
    }
}

// A calculator function is copied token by token: anything but its arithmetic (a string, a name
// of another operator, a stray brace) is never written; a one-input function is then sampled
// through our own evaluator instead, and others are not written at all.
TEST(EPSFunction, ACalculatorFunctionCarriesNothingButItsOperators) {
    const struct {
        const char *domain;
        const char *code;
        bool copied;
    } cases[] = {
        {"[0 1]", "{ (out) print 1 }", false},
        {"[0 1]", "{ 1 } } (x) deletefile { 0", false},
        {"[0 1]", "{ currentfile pop 1 }", false},
        {"[0 1]", "{ 16#FF pop 1 }", false},
        {"[0 1 0 1]", "{ add 2 div 0 0 userdict }", false},
        {"[0 1]", "{ 0.5 mul -.25 add\n+1 exch }", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        TPDFStructure structure;
        TPDFObject *object = makeFunction(
            structure, std::string("<< /FunctionType 4 /Domain ") + c.domain + " /Range [0 1 0 1] >>", c.code);
        const std::optional<std::string> procedure = EPSFunctionProcedure(object, nullptr);
        EXPECT_EQ(procedure && procedure->find("0.5 mul -.25 add +1 exch") != std::string::npos, c.copied);
        if (!procedure)
            continue;
        EXPECT_EQ(procedure->find("print"), std::string::npos);
        EXPECT_EQ(procedure->find("deletefile"), std::string::npos);
        EXPECT_EQ(procedure->find("currentfile"), std::string::npos);
        EXPECT_EQ(procedure->find("userdict"), std::string::npos);
        EXPECT_EQ(procedure->find('('), std::string::npos);
        EXPECT_EQ(procedure->find("16#"), std::string::npos);
    }
}

}  // namespace
