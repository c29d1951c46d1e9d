#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace pdf {

// The operands of a content stream as their token texts (views into the content, valid while it is
// interpreted). Operators take what they need from the top; the rest stays for later operators.
class TPDFOperandStack {
public:
    void Push(std::string_view token);
    // The top operand as a PDF number, removed; 0 when the stack is empty or the text is no number.
    double PopNumber();
    // The top operand's text, removed; empty when the stack is empty.
    std::string_view PopOperand();
    std::size_t Count() const { return items_.size(); }
    // Item by index from the bottom; empty out of range.
    std::string_view Item(std::size_t index) const { return index < items_.size() ? items_[index] : std::string_view(); }
    void Clear() { items_.clear(); }

    // Only the top operands are ever read: a stack that grows past this forgets its oldest half.
    static constexpr std::size_t kMaxDepth = 1 << 16;

private:
    std::vector<std::string_view> items_;
};

}  // namespace pdf
