#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace pdf {

class TPDFDictionary;

// A PDF function (sampled, exponential, stitching or PostScript calculator) read once from its
// dictionary or stream and evaluated many times. Evaluate always sizes the outputs to
// OutputCount(); an empty interval or a division by zero raises (the interpretation that asked
// for the colour ends there). The kinds live beside it; CreatePDFFunction (pdf_function.h) makes
// them.
class TPDFFunction {
public:
    virtual ~TPDFFunction() = default;
    virtual void Evaluate(std::span<const double> inputs, std::vector<double> &outputs) = 0;
    // A function of its own for another thread: evaluating changes the step count and scratch values.
    virtual std::unique_ptr<TPDFFunction> Clone() const = 0;
    int InputCount() const { return static_cast<int>(domain_.size() / 2); }
    int OutputCount() const { return outputs_; }
    // The steps the evaluations since the last call took (calculator operators run, samples read,
    // sub-functions chosen, powers taken), and a fresh count: what they cost the render.
    std::int64_t TakeSteps() { return std::exchange(steps_, 0); }

    // Functions with more inputs or outputs are not made (colour spaces have at most 32 channels).
    static constexpr int kMaxChannels = 32;
    // Steps that take about as long as a token of content (measured on calculator programs).
    static constexpr std::int64_t kStepsPerWork = 32;

protected:
    // A function as read; inputs from Domain, outputs from Range (a subclass may set them otherwise).
    TPDFFunction(const TPDFDictionary &dict, std::vector<double> domain, std::vector<double> range);
    // x clipped to Domain pair i (unchanged when there is none).
    double ClipToDomain(int i, double x) const;
    // Clips the outputs to Range where it has a pair, NaN becoming the lower end.
    void ClipToRange(std::vector<double> &outputs) const;

    std::vector<double> domain_, range_;
    int outputs_ = 0;
    std::int64_t steps_ = 0;
};

}  // namespace pdf
