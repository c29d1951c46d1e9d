#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pdf {

class TPDFObject;
class TPDFResolver;
class TPDFShadingMeter;

// A PDF function as a PostScript procedure ("{ ... }") that takes its inputs from the operand
// stack and leaves its outputs there, as a tint transform does: exponential and stitching
// functions written out, a calculator function's own operators (checked token by token, so that
// nothing but arithmetic reaches the PostScript), and any other one-input function sampled into a
// lookup string. Nothing when the function cannot be read or has more inputs than a lookup takes.
// The evaluations of a lookup are counted through meter when given.
std::optional<std::string> EPSFunctionProcedure(TPDFObject *function, TPDFResolver *resolve,
                                                TPDFShadingMeter *meter = nullptr);
// The numbers of a PDF array (its items resolved); nothing unless obj is an array of finite numbers.
std::optional<std::vector<double>> EPSNumbers(const TPDFObject *obj, TPDFResolver *resolve);

}  // namespace pdf
