/*
 * Holds operand texts on a stack that stays bounded by dropping its oldest half when full.
 */
#include "pdf/render/interpret/operand_stack.h"

#include "pdf/base/pdf_number.h"

namespace pdf {

void TPDFOperandStack::Push(std::string_view token) {
    // At 65536 items the oldest 32768 go, so this push leaves 32769.
    if (items_.size() >= kMaxDepth)
        items_.erase(items_.begin(), items_.begin() + kMaxDepth / 2);
    items_.push_back(token);
}

double TPDFOperandStack::PopNumber() { return PDFTextToFloat(PopOperand()); }

std::string_view TPDFOperandStack::PopOperand() {
    if (items_.empty())
        return {};
    const std::string_view top = items_.back();
    items_.pop_back();
    return top;
}

}  // namespace pdf
