/*
 * Stores glyph commands as a list of small headers that point into one shared operand vector,
 * prints them as text and replays them as outline segments. Add appends the operands to the store
 * and records their start index and count, so Operands slices back exactly those values; Clear
 * empties both vectors together so no header points past the store. ReplayGlyphCommands keeps a
 * current point in glyph space and turns relative moves, lines and curves into absolute shape
 * calls.
 */
#include "pdf/fonts/glyph_commands.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "pdf/canvas/generic_shape.h"

namespace pdf {

namespace {

// Indexed by the value of TGlyphOp, so its order must match the enum; the last entry is the prefix
// printed for the unknown op.
constexpr const char *kOpNames[] = {
    "hsbw", "sbw", "rmoveto", "hmoveto", "vmoveto", "rlineto", "rrcurveto", "flex", "t2flex", "setcurrentpoint",
    "closepath", "endchar", "seac", "hstem", "vstem", "hintmask", "cntrmask", "dotsection", "hstem3", "vstem3",
    "Unknown: ",
};
// Indexed by the value of TGlyphTag; none has the empty string, which ToText never appends.
constexpr const char *kTagNames[] = {
    "", "rr", "vh", "hv", "vh1", "vh2", "vh3", "vh4", "vh5", "hv1", "hv2", "hv3", "hv4", "hv5", "cl", "lc", "vv", "hh",
};

std::string formatNumber(double v) {
    std::array<char, 32> buffer;
    // Negative zero is passed as 0.0 so that it prints as "0"; to_chars writes the shortest text
    // that reads back as the same double.
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v == 0 ? 0.0 : v).ptr;
    return std::string(buffer.data(), end);
}

}  // namespace

void TGlyphCommandList::Clear() {
    commands_.clear();
    values_.clear();
}

void TGlyphCommandList::Add(TGlyphOp op, std::span<const double> operands, TGlyphTag tag) {
    commands_.push_back({op, tag, static_cast<std::uint32_t>(values_.size()), static_cast<std::uint32_t>(operands.size())});
    values_.insert(values_.end(), operands.begin(), operands.end());
}

bool TGlyphCommandList::HasEndChar() const {
    return std::any_of(commands_.begin(), commands_.end(), [](const Command &c) { return c.op == TGlyphOp::endchar; });
}

std::vector<std::string> TGlyphCommandList::ToText() const {
    std::vector<std::string> items;
    items.reserve(commands_.size());
    for (const Command &command : commands_) {
        std::string item = kOpNames[static_cast<int>(command.op)];
        if (command.op == TGlyphOp::unknown) {
            // An unknown op prints its first operand, if any, straight after the prefix without
            // parentheses, e.g. "Unknown: 12".
            item += command.count ? formatNumber(values_[command.first]) : "";
        } else if (command.count > 0) {
            item += '(';
            for (std::uint32_t i = 0; i < command.count; ++i)
                item += (i ? "," : "") + formatNumber(values_[command.first + i]);
            item += ')';
        }
        if (command.tag != TGlyphTag::none)
            item += std::string(" ") + kTagNames[static_cast<int>(command.tag)];
        items.push_back(std::move(item));
    }
    return items;
}

void ReplayGlyphCommands(const TGlyphCommandList &commands, TPDFGenericShape &shape) {
    double x = 0, y = 0;
    // After seac the accent's origin: adx - asb from the base glyph's; its own side bearing
    // then places its first point as it would stand alone.
    double accentX = 0, accentY = 0;
    // Tracks whether a contour has been started, so ClosePath is never emitted without a move
    // before it and a closepath followed by a move closes the contour only once.
    bool open = false;
    const auto close = [&] {
        if (open)
            shape.ClosePath();
        open = false;
    };
    for (const auto &command : commands.Commands()) {
        const auto ops = commands.Operands(command);
        // Missing operands read as 0, so a command with too few operands never reads past its
        // slice.
        const auto arg = [&](std::size_t i) { return i < ops.size() ? ops[i] : 0.0; };
        switch (command.op) {
        case TGlyphOp::hsbw:
        case TGlyphOp::sbw: {
            const bool withY = command.op == TGlyphOp::sbw;
            // The start point is the side bearing, offset by the accent origin once seac has set
            // one, so the accent's first point lands as it would in the accent drawn alone.
            x = accentX + arg(0);
            y = accentY + (withY ? arg(1) : 0);
            break;
        }
        case TGlyphOp::rmoveto:
        case TGlyphOp::hmoveto:
        case TGlyphOp::vmoveto:
            close();
            if (command.op == TGlyphOp::rmoveto)
                x += arg(0), y += arg(1);
            else if (command.op == TGlyphOp::hmoveto)
                x += arg(0);
            else
                y += arg(0);
            shape.AddMove(x, y);
            open = true;
            break;
        case TGlyphOp::setcurrentpoint:
            x = arg(0);
            y = arg(1);
            break;
        case TGlyphOp::rlineto:
            x += arg(0);
            y += arg(1);
            shape.AddLine(x, y);
            break;
        case TGlyphOp::rrcurveto:
        case TGlyphOp::flex:
        case TGlyphOp::t2flex: {
            // flex carries its reference point first; it is folded into the first curve.
            std::size_t i = 0;
            double rx = 0, ry = 0;
            // Example: a flex at (0,0) with operands 10,20 then 1,1,1,1,1,1 puts its first control
            // point at (11,21); the second curve starts from the first curve's end with no offset.
            if (command.op == TGlyphOp::flex)
                rx = arg(0), ry = arg(1), i = 2;
            const int curves = command.op == TGlyphOp::rrcurveto ? 1 : 2;
            for (int c = 0; c < curves; ++c, i += 6) {
                const double x1 = x + rx + arg(i), y1 = y + ry + arg(i + 1);
                const double x2 = x1 + arg(i + 2), y2 = y1 + arg(i + 3);
                x = x2 + arg(i + 4);
                y = y2 + arg(i + 5);
                shape.AddCurve(x1, y1, x2, y2, x, y);
                rx = ry = 0;
            }
            break;
        }
        case TGlyphOp::closepath:
            close();
            break;
        case TGlyphOp::seac:
            // Operands are read as asb, adx, ady: the current point and the accent origin become
            // (adx - asb, ady), and a later hsbw or sbw adds its own side bearing to that origin.
            x = accentX = arg(1) - arg(0);
            y = accentY = arg(2);
            break;
        default:
            break;
        }
    }
    // Type 2 outlines end their contours implicitly.
    close();
}

}  // namespace pdf
