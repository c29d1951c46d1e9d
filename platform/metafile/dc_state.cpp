/*
 * Holds the drawing state a metafile player keeps: an object table sized from the header with a
 * parallel font table, the selected pen, brush and font, the map mode with window and viewport,
 * the world transform, and a bounded stack of saved states. Objects are created into slots and
 * selected by slot or by stock index with the top bit set. SaveDC and RestoreDC copy the whole
 * current state, selections included.
 */
#include "platform/metafile/dc_state.h"

#include <algorithm>
#include <cmath>

namespace platform::metafile {

namespace {

constexpr std::size_t kMaxSaved = 1024;  // deeper nesting is refused, not grown without end

// Logical units per inch of the fixed map modes (MM_LOMETRIC .. MM_TWIPS).
constexpr double kUnitsPerInch[] = {254, 2540, 100, 1000, 1440};

}  // namespace

TGdiObject StockObject(std::uint32_t index) {
    using K = TGdiObject;
    // Indexed by stock number; entry 9 is kNone because no stock object has that number, and font
    // entries carry only their kind.
    static const TGdiObject table[] = {
        {K::kBrush, 0xFFFFFF, 0, BS_SOLID, false}, {K::kBrush, 0xC0C0C0, 0, BS_SOLID, false},
        {K::kBrush, 0x808080, 0, BS_SOLID, false}, {K::kBrush, 0x404040, 0, BS_SOLID, false},
        {K::kBrush, 0x000000, 0, BS_SOLID, false}, {K::kBrush, 0, 0, BS_NULL, true},
        {K::kPen, 0xFFFFFF, 1, PS_SOLID, false},   {K::kPen, 0x000000, 1, PS_SOLID, false},
        {K::kPen, 0, 1, PS_NULL, true},            {K::kNone},
        {K::kFont}, {K::kFont}, {K::kFont}, {K::kFont}, {K::kFont},
        {K::kOther},  // DEFAULT_PALETTE
        {K::kFont}, {K::kFont},
        {K::kBrush, 0xFFFFFF, 0, BS_SOLID, false},  // DC_BRUSH
        {K::kPen, 0x000000, 1, PS_SOLID, false},    // DC_PEN
    };
    // An index past DC_PEN yields kNone, which SelectObject refuses.
    return index < std::size(table) ? table[index] : TGdiObject{};
}

TDcState::TDcState(double dpiX, double dpiY) : dpiX_(dpiX > 0 ? dpiX : 96), dpiY_(dpiY > 0 ? dpiY : 96) {}

void TDcState::SetHandleCount(std::uint32_t count) {
    // Every slot and its font are cleared, and a count above kMaxHandles is capped, so
    // CreateObject refuses indices at or past the cap.
    objects_.assign(std::min(count, kMaxHandles), {});
    fonts_.assign(objects_.size(), {});
}

bool TDcState::CreateFont(std::uint32_t index, const TLogFont &font) {
    if (!CreateObject(index, {TGdiObject::kFont})) return false;
    fonts_[index] = font;
    return true;
}

bool TDcState::CreateObject(std::uint32_t index, const TGdiObject &object) {
    // A stock index has its top bit set, so it is always beyond a table of at most 4096 and is
    // refused here.
    if (index == 0 || index >= objects_.size()) return false;
    objects_[index] = object;
    return true;
}

bool TDcState::SelectObject(std::uint32_t index) {
    // An index outside the table or an empty slot yields kNone, so selection fails and the current
    // objects stay.
    const TGdiObject object = (index & kStockObjectFlag) ? StockObject(index & ~kStockObjectFlag)
                              : index < objects_.size() ? objects_[index] : TGdiObject{};
    switch (object.kind) {
    case TGdiObject::kPen: state_.pen = object; return true;
    case TGdiObject::kBrush: state_.brush = object; return true;
    case TGdiObject::kFont:
        // The stock fonts are told apart by nothing the writer uses: they change the face alone.
        if (index & kStockObjectFlag) state_.font.face = "Arial";
        else state_.font = fonts_[index];
        return true;
    case TGdiObject::kOther: return true;
    case TGdiObject::kNone: return false;
    }
    return false;
}

bool TDcState::DeleteObject(std::uint32_t index) {
    // The pen, brush and font in the current state are copies, so deleting a selected object
    // leaves it in use.
    if (index == 0 || index >= objects_.size() || objects_[index].kind == TGdiObject::kNone) return false;
    objects_[index] = {};
    return true;
}

void TDcState::SetMapMode(std::uint32_t mode) {
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
    state_.mapMode = mode;
}

void TDcState::SetWindowOrg(double x, double y) { state_.windowOrgX = x; state_.windowOrgY = y; }
void TDcState::SetViewportOrg(double x, double y) { state_.viewportOrgX = x; state_.viewportOrgY = y; }

void TDcState::SetWindowExt(double x, double y) {
    // Ignoring zero keeps the divisions by the window extent in PageTransform non-zero.
    if (x == 0 || y == 0) return;
    state_.windowExtX = x;
    state_.windowExtY = y;
}

void TDcState::SetViewportExt(double x, double y) {
    if (x == 0 || y == 0) return;
    state_.viewportExtX = x;
    state_.viewportExtY = y;
}

void TDcState::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    // Going through SetViewportExt means a zero numerator leaves the extents as they were.
    SetViewportExt(state_.viewportExtX * xNum / xDenom, state_.viewportExtY * yNum / yDenom);
}

void TDcState::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    SetWindowExt(state_.windowExtX * xNum / xDenom, state_.windowExtY * yNum / yDenom);
}

void TDcState::SetWorldTransform(const XForm &xform) { state_.world = xform; }

bool TDcState::ModifyWorldTransform(const XForm &xform, std::uint32_t mode) {
    switch (mode) {
    case MWT_IDENTITY: state_.world = {}; return true;
    // Combine applies its first argument first, so left-multiply puts the new transform before the
    // current one.
    case MWT_LEFTMULTIPLY: state_.world = Combine(xform, state_.world); return true;
    case MWT_RIGHTMULTIPLY: state_.world = Combine(state_.world, xform); return true;
    case MWT_SET: state_.world = xform; return true;
    default: return false;
    }
}

bool TDcState::SaveDC() {
    if (saved_.size() >= kMaxSaved) return false;
    saved_.push_back(state_);
    return true;
}

bool TDcState::RestoreDC(int level) {
    const std::int64_t n = static_cast<std::int64_t>(saved_.size());
    // With 3 saved states, -1 gives keep 2, the latest, and 1 gives keep 0; the stack is then cut
    // to keep entries, dropping the restored state and all newer ones.
    const std::int64_t keep = level < 0 ? n + level : std::int64_t{level} - 1;
    if (level == 0 || keep < 0 || keep >= n) return false;
    state_ = saved_[keep];
    saved_.resize(keep);
    return true;
}

XForm TDcState::PageTransform() const {
    const State &s = state_;
    double sx = 1, sy = 1;
    // MM_LOMETRIC at 96 dpi gives 96 / 254, about 0.378 pixels per unit, with y negated.
    if (s.mapMode >= MM_LOMETRIC && s.mapMode <= MM_TWIPS) {
        const double units = kUnitsPerInch[s.mapMode - MM_LOMETRIC];
        sx = dpiX_ / units;
        sy = -dpiY_ / units;  // y grows upwards in the fixed modes
    } else if (s.mapMode == MM_ANISOTROPIC || s.mapMode == MM_ISOTROPIC) {
        // A viewport extent of 200 over a window extent of 100 gives a scale of 2.
        sx = s.viewportExtX / s.windowExtX;
        sy = s.viewportExtY / s.windowExtY;
        if (s.mapMode == MM_ISOTROPIC) {
            // One scale both ways, the smaller, each axis keeping its sign.
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // The offsets put the window origin on the viewport origin: window origin 10 at scale 2 with
    // viewport origin 0 gives eDx = -20.
    return {sx, 0, 0, sy, s.viewportOrgX - s.windowOrgX * sx, s.viewportOrgY - s.windowOrgY * sy};
}

}  // namespace platform::metafile
