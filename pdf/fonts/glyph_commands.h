#pragma once

// The command list both charstring translators produce: one drawing or hint command per item,
// with its operands. The text form ("rrcurveto(1,2,3,4,5,6) rr") is for tests and diagnostics.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace pdf {

class TPDFGenericShape;

enum class TGlyphOp : std::uint8_t {
    hsbw, sbw, rmoveto, hmoveto, vmoveto, rlineto, rrcurveto, flex, t2flex, setcurrentpoint, closepath,
    endchar, seac, hstem, vstem, hintmask, cntrmask, dotsection, hstem3, vstem3, unknown,
};

// Marks which charstring operator a command came from; drawing ignores it.
enum class TGlyphTag : std::uint8_t {
    none, rr, vh, hv, vh1, vh2, vh3, vh4, vh5, hv1, hv2, hv3, hv4, hv5, cl, lc, vv, hh,
};

class TGlyphCommandList {
public:
    struct Command {
        TGlyphOp op;
        TGlyphTag tag;
        std::uint32_t first;  // index of the first operand in the operand store
        std::uint32_t count;
    };

    void Clear();
    bool Empty() const { return commands_.empty(); }
    std::size_t Count() const { return commands_.size(); }
    void Add(TGlyphOp op, std::span<const double> operands, TGlyphTag tag = TGlyphTag::none);
    void Add(TGlyphOp op, std::initializer_list<double> operands = {}, TGlyphTag tag = TGlyphTag::none) {
        Add(op, std::span<const double>(operands.begin(), operands.size()), tag);
    }
    const std::vector<Command> &Commands() const { return commands_; }
    std::span<const double> Operands(const Command &command) const {
        return std::span<const double>(values_).subspan(command.first, command.count);
    }
    // True when the list holds endchar (the glyph is complete).
    bool HasEndChar() const;

    // One text item per command: name, "(" operands ")" and " " tag where there are any.
    std::vector<std::string> ToText() const;

private:
    std::vector<Command> commands_;
    std::vector<double> values_;
};

// Replays the commands as outline segments in glyph space (moves close the previous contour).
void ReplayGlyphCommands(const TGlyphCommandList &commands, TPDFGenericShape &shape);

}  // namespace pdf
