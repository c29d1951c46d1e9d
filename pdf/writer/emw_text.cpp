// The text records of the metafile player: the PDF font from the selected metafile font, the
// advances, the origin from alignment and escapement, and the clip and background around a record.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/fonts/font_queries.h"
#include "platform/scope_exit.h"
#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/writer_fonts.h"

namespace pdfwriter {

using namespace platform::metafile;

namespace {

constexpr std::uint8_t kDefaultCharset = 1, kSymbolCharset = 2;
// A text record's graphics mode in which the transform turns and stretches the glyphs too.
constexpr std::uint32_t kAdvancedGraphicsMode = 2;
// The system's own character set: what the default one stands for here.
constexpr int kSystemCharset = 0;
// Larger fonts are no text a page can hold: the record is dropped. Also the most a width of its
// own may stretch the text, in per cent.
constexpr double kMaxFontSize = 32767;

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Wingdings is a symbol font whatever character set a producer gives it.
bool IsWingdings(const std::string &face) { return Upper(face) == "WINGDINGS"; }

int StyleOf(const TLogFont &f) {
    return (f.weight >= 600 ? fsBold : 0) | (f.italic ? fsItalic : 0) | (f.underline ? fsUnderline : 0) |
           (f.strikeOut ? fsStrikeOut : 0);
}

}  // namespace

double TEMWParser::XLength() const {
    const XForm m = dc_.DeviceTransform();
    return std::hypot(m.eM11, m.eM12) * xScale_;
}

double TEMWParser::YLength() const {
    const XForm m = dc_.DeviceTransform();
    return std::hypot(m.eM21, m.eM22) * yScale_;
}

double TEMWParser::TextAngle() const {
    // The turn of the logical x axis as seen on the page (counter-clockwise, y down).
    const XForm m = dc_.DeviceTransform();
    const double turn = std::atan2(-m.eM12, m.eM11) * 180 / std::numbers::pi;
    return dc_.Font().escapement / 10.0 + (std::fabs(turn) < 1e-9 ? 0 : turn);
}

const TMetafileFace &TEMWParser::Face() {
    const TLogFont &f = dc_.Font();
    const int style = StyleOf(f);
    const std::string key = f.face + '\n' + std::to_string(style & (fsBold | fsItalic));
    auto it = faces_.find(key);
    if (it == faces_.end()) it = faces_.emplace(key, TMetafileFace::Installed(f.face, style & fsBold, style & fsItalic)).first;
    return it->second;
}

TEMWParser::TTextMetrics TEMWParser::TextMetrics() {
    const TLogFont &f = dc_.Font();
    const TMetafileFace &face = Face();
    // A negative height is the em, a positive one the cell (the internal leading taken off); 0
    // asks for the default size.
    const double em = f.height < 0 ? -static_cast<double>(f.height) : f.height > 0 ? f.height / face.Height() : 16;
    return {face.Ascent() * em, face.Height() * em, em};
}

const TEMWParser::TFontChoice &TEMWParser::ChooseFont(const std::string &face, int charset) {
    const std::string key = face + '\n' + std::to_string(charset);
    if (auto it = choices_.find(key); it != choices_.end()) return it->second;
    const std::string upper = Upper(face);
    bool substitute = upper == "HELVETICA" && charset != 0;
    std::string candidate;
    if (!platform::IsTrueTypeFontName(face, static_cast<std::uint8_t>(charset))) {
        if (charset == kSystemCharset && platform::IsTrueTypeFontName(face, kDefaultCharset)) {
            charset = kDefaultCharset;
        } else {
            substitute = true;
            candidate = platform::GetFontNameForCharset(static_cast<std::uint8_t>(charset));
        }
    }
    TFontChoice choice{face, 0};
    if (substitute) {
        if (upper == "COURIER") choice = {"Courier New", charset};
        else if (upper == "TIMES") choice = {"Times New Roman", charset};
        else if (!candidate.empty()) choice = {candidate, charset};
        else choice = {"Arial", 0};
    }
    return choices_.emplace(key, choice).first->second;
}

bool TEMWParser::SetCurrentFont(const TTextRun &run) {
    // The size follows the transform as well as the font, so the choice is made for every record;
    // the page writes nothing while the font it holds stays the same.
    stateDirty_ = false;
    TLogFont f = dc_.Font();
    if (IsWingdings(f.face)) dc_.Current().font.charset = f.charset = kSymbolCharset;
    const TTextMetrics m = TextMetrics();
    // The em as the logical font gives it, through the transform to points: not rounded to whole
    // points of the reference device, which would shrink or grow small logical fonts drawn large.
    const double size = m.em * YLength() / page_.Factor();
    if (!std::isfinite(size) || size > kMaxFontSize) throw EMetafileError("Font size out of range");
    if (size <= 0) return false;
    const TFontChoice &choice = ChooseFont(f.face, f.charset);
    page_.SetActiveFont(choice.name, StyleOf(f), size, choice.charset);
    page_.SetHorizontalScaling(WidthScaling(Face(), m.em, run));
    return true;
}

double TEMWParser::WidthScaling(const TMetafileFace &face, double em, const TTextRun &run) const {
    const TLogFont &f = dc_.Font();
    // Logical x and y units may differ in size: widths are compared on the device. Without a width
    // of its own the glyphs keep their proportions on the device, unless the graphics mode lets
    // the transform stretch them with everything else.
    const double aspect = XLength() / YLength();
    if (!std::isfinite(aspect) || aspect <= 0 || em <= 0) return 100;
    if (f.width == 0) return run.advanced ? std::min(aspect * 100, kMaxFontSize) : 100;
    // A width of its own stretches the font: the average width asked for against the face's. Which
    // average the producer meant shows in the advances it gave, when the record has them: the one
    // that lets the glyphs fill them best.
    const double asked = std::fabs(static_cast<double>(f.width)) * aspect / em;
    double natural = 0;
    for (const char16_t c : run.text) natural += run.glyphs ? face.GlyphAdvance(c) : face.CharAdvance(c);
    const double filling = run.advances && natural > 0 ? *run.advances * aspect / em / natural : 0;
    double scale = 0;
    for (int kind = TMetafileFace::avClassic; kind < TMetafileFace::avCount; ++kind) {
        const double average = face.Average(static_cast<TMetafileFace::TAverage>(kind));
        if (average <= 0) continue;
        const double candidate = asked / average;
        if (scale == 0 || (filling > 0 && std::fabs(candidate - filling) < std::fabs(scale - filling))) scale = candidate;
    }
    return scale > 0 ? std::min(scale * 100, kMaxFontSize) : 100;
}

PointD TEMWParser::CalcTextOrigin(PointD reference, double width, double angle) {
    TDcState::State &s = dc_.Current();
    const std::uint32_t horizontal = s.textAlign & TA_CENTER, vertical = s.textAlign & TA_BASELINE;
    PointD p = reference;
    if (s.textAlign & TA_UPDATECP) {
        p = s.position;
        const double t = s.font.escapement * std::numbers::pi / 1800;
        const double dx = t != 0 ? std::round(width * std::cos(t)) : std::round(width);
        const double dy = t != 0 ? -std::round(width * std::sin(t)) : 0;
        if (horizontal == TA_LEFT) s.position = {p.x + dx, p.y + dy};
        else if (horizontal == TA_RIGHT) s.position = {p.x - dx, p.y - dy};
    }
    // The offsets are taken on the canvas, where y runs down whatever the map mode.
    PointD out = Map(p);
    const double w = width * XLength();
    const TTextMetrics m = TextMetrics();
    if (angle == 0) {
        if (vertical == TA_BASELINE) page_.SetBaselineAlign(true);
        else if (vertical == TA_BOTTOM) out.y -= m.height * YLength();
        if (horizontal == TA_CENTER) out.x -= w / 2;
        else if (horizontal == TA_RIGHT) out.x -= w;
        return out;
    }
    if (horizontal == TA_LEFT && vertical == TA_TOP) return out;
    const double t = angle * std::numbers::pi / 180;
    const double v = vertical == TA_TOP ? 0 : (vertical == TA_BASELINE ? m.ascent : m.height) * YLength();
    const double h = horizontal == TA_RIGHT ? w : horizontal == TA_CENTER ? w / 2 : 0;
    if (v == 0) {
        out.x -= h * std::cos(t);
        out.y += h * std::sin(t);
    } else {
        const double r = std::hypot(h, v), phi = std::asin(v / r);
        out.x -= r * std::cos(t - phi);
        out.y += r * std::sin(t - phi);
    }
    return out;
}

TEMWParser::TTextFrame TEMWParser::ExtTextOutFrame(std::uint32_t options, const std::int32_t *rect,
                                                   std::uint32_t count) {
    TTextFrame frame;
    const bool background = (options & ETO_OPAQUE) || dc_.Current().bkMode == OPAQUE;
    if (inPath_ || !((options & ETO_CLIPPED) || background)) return frame;
    frame.fill = fillWritten_;
    double l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const bool area = r > l && b > t;
    bool pending = true;
    if ((options & ETO_CLIPPED) && count > 0) {
        // The text's clip intersects the clip in force: it lives in a state of its own, closed
        // when the record ends.
        page_.GStateSave();
        frame.saved = true;
        page_.NewPath();
        const bool now = background && area;
        if (now) {
            pending = false;
            WriteFill(dc_.Current().bkColor);
        }
        RectanglePath(l, t, r, b);
        page_.Clip();
        now ? page_.Fill() : page_.NewPath();
    }
    if (pending && background && area) {
        WriteFill(dc_.Current().bkColor);
        page_.NewPath();
        RectanglePath(l, t, r, b);
        page_.Fill();
    }
    return frame;
}

void TEMWParser::EndTextFrame(const TTextFrame &frame) {
    if (inPath_ || !frame.saved) return;
    page_.GStateRestore();
    stateDirty_ = true;
    fillWritten_ = frame.fill;
}

void TEMWParser::DoExtTextOut(const Record &r) {
    const bool wide = r.type == EMR_EXTTEXTOUTW;
    const std::uint32_t count = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
    const std::int32_t rect[] = {r.I32(56), r.I32(60), r.I32(64), r.I32(68)};
    // Every part the record names lies inside it, or nothing of the record is played.
    const bool pairs = options & ETO_PDY;
    const std::size_t dxStep = pairs ? 8 : 4;
    if (count > 0) {
        r.Require(offString, count, wide ? 2 : 1);
        if (offDx != 0) r.Require(offDx, count, dxStep);
    }
    page_.SetBaselineAlign(false);
    const bool glyphs = options & ETO_GLYPH_INDEX;
    const TTextFrame frame = ExtTextOutFrame(options, rect, count);
    const platform::ScopeExit end([&] { EndTextFrame(frame); });
    if (count == 0) return;
    WriteFill(dc_.Current().textColor, stateDirty_);
    // Combining marks stay characters: without a shaper to compose them, the text keeps its
    // count and is written as text, its advances placing each character.
    std::vector<float> advances;
    // With ETO_PDY each advance has a rise along the font's up direction, which stays with the
    // characters after it.
    std::vector<PointD> rises;
    double width = static_cast<double>(rect[2]) - rect[0];
    std::optional<double> sum;
    if (offDx != 0) {
        const double unit = XLength();
        advances.resize(count);
        sum = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const double dx = r.I32(offDx + i * dxStep);
            *sum += dx;
            advances[i] = static_cast<float>(ClampLength(dx * unit));
            if (pairs && r.I32(offDx + i * dxStep + 4) != 0) rises.resize(count);
        }
        width = *sum;
    }
    // The text as the font measures it: 16-bit units (glyph indices with glyphs); one-byte text
    // in the code page of the font's character set, or a symbol font's own codes.
    const auto *bytes = r.data.data() + offString;
    std::u16string units;
    std::vector<std::size_t> firstByte;
    const bool symbol = !wide && (dc_.Font().charset == kSymbolCharset || IsWingdings(dc_.Font().face));
    if (wide) {
        units.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(r.U16(offString + 2 * i));
    } else if (symbol) {
        units.assign(bytes, bytes + count);
    } else {
        units = CodePageCharsToUtf16(std::string(bytes, bytes + count), CharsetToCodePage(dc_.Font().charset), firstByte);
    }
    if (!SetCurrentFont({units, wide && glyphs, sum, r.U32(24) == kAdvancedGraphicsMode})) return;
    const double angle = TextAngle();
    const PointD at = CalcTextOrigin({static_cast<double>(r.I32(36)), static_cast<double>(r.I32(40))}, width, angle);
    if (!rises.empty()) {
        // Each rise moves the characters after it along the font's up direction on the page.
        const double a = angle * std::numbers::pi / 180, up = YLength();
        double rise = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            rises[i] = {-rise * std::sin(a), -rise * std::cos(a)};
            rise += ClampLength(r.I32(offDx + i * dxStep + 4) * up);
        }
    }
    const float *dx = advances.empty() ? nullptr : advances.data();
    if (wide) {
        const int n = static_cast<int>(count);
        if (!rises.empty()) {
            WriteRisingUnits(units, advances, rises, glyphs, at, angle);
        } else if (glyphs) {
            const std::vector<std::uint16_t> ids(units.begin(), units.end());
            page_.DevGlyphTextOut(ids.data(), n, at.x, at.y, angle, dx);
        } else if (dx) {
            page_.DevWideTextOutSpaced(units.data(), n, at.x, at.y, angle, dx);
        } else {
            page_.DevWideTextOut(units.data(), n, at.x, at.y, angle);
        }
        return;
    }
    const std::string text(bytes, bytes + count);
    if (symbol) {
        if (dx) page_.DevTextOutSpaced(text, dx, at.x, at.y, angle);
        else page_.DevTextOut(text, at.x, at.y, angle);
        return;
    }
    const int n = static_cast<int>(units.size());
    if (n == 0) return;
    if (!dx) {
        page_.DevWideTextOut(units.data(), n, at.x, at.y, angle);
        return;
    }
    // A character's advance is the sum of its bytes' up to the next character (bytes the code
    // page does not hold included); the further units of a character advance by nothing.
    std::vector<float> unitAdvances(units.size(), 0);
    for (std::size_t j = 0; j < units.size(); ++j) {
        if (j > 0 && firstByte[j] == firstByte[j - 1]) continue;
        std::size_t end = count;
        for (std::size_t k = j + 1; k < units.size(); ++k)
            if (firstByte[k] != firstByte[j]) {
                end = firstByte[k];
                break;
            }
        for (std::size_t b = firstByte[j]; b < end; ++b) unitAdvances[j] += advances[b];
    }
    page_.DevWideTextOutSpaced(units.data(), n, at.x, at.y, angle, unitAdvances.data());
}

void TEMWParser::WriteRisingUnits(const std::u16string &units, const std::vector<float> &advances,
                                  const std::vector<PointD> &rises, bool glyphs, PointD at, double angle) {
    // Characters are placed one by one: the advances along the baseline, the rises across it.
    const double a = angle * std::numbers::pi / 180;
    double along = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const double x = at.x + along * std::cos(a) + rises[i].x, y = at.y - along * std::sin(a) + rises[i].y;
        if (glyphs) {
            const std::uint16_t id = units[i];
            page_.DevGlyphTextOut(&id, 1, x, y, angle, nullptr);
        } else {
            page_.DevWideTextOut(&units[i], 1, x, y, angle);
        }
        along += advances[i];
    }
}

void TEMWParser::DoSmallTextOut(const Record &r) {
    const std::uint32_t count = r.U32(16), options = r.U32(20);
    if (count == 0) return;
    const bool withRect = !(options & ETO_NO_RECT), oneByte = options & ETO_SMALL_CHARS;
    const std::size_t at = withRect ? 52 : 36;
    r.Require(at, count, oneByte ? 1 : 2);
    page_.DevSetCharacterSpacing(0);
    PointD p = Map({static_cast<double>(r.I32(8)), static_cast<double>(r.I32(12))});
    const std::uint32_t vertical = dc_.Current().textAlign & TA_BASELINE;
    page_.SetBaselineAlign(vertical == TA_BASELINE);
    if (vertical == TA_BOTTOM) p.y -= TextMetrics().height * YLength();
    WriteFill(dc_.Current().textColor, stateDirty_);
    std::u16string units(count, u'\0');
    for (std::uint32_t i = 0; i < count; ++i) units[i] = oneByte ? r.data[at + i] : r.U16(at + 2 * i);
    const bool glyphs = !oneByte && (options & ETO_GLYPH_INDEX);
    if (!SetCurrentFont({units, glyphs, std::nullopt, r.U32(24) == kAdvancedGraphicsMode})) return;
    TTextFrame frame;
    if (withRect) {
        frame.fill = fillWritten_;
        frame.saved = true;
        page_.GStateSave();
        page_.NewPath();
        RectanglePath(r.I32(36), r.I32(40), r.I32(44), r.I32(48));
        page_.Clip();
        page_.NewPath();
    }
    const platform::ScopeExit end([&] { EndTextFrame(frame); });
    const double angle = TextAngle();
    const int n = static_cast<int>(count);
    if (oneByte) {
        const auto *bytes = r.data.data() + at;
        page_.DevTextOut(std::string(bytes, bytes + count), p.x, p.y, angle);
        return;
    }
    if (glyphs) {
        const std::vector<std::uint16_t> ids(units.begin(), units.end());
        page_.DevGlyphTextOut(ids.data(), n, p.x, p.y, angle, nullptr);
        return;
    }
    page_.DevWideTextOut(units.data(), n, p.x, p.y, angle);
}

}  // namespace pdfwriter
