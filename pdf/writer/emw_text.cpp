// The text records of the metafile player: the PDF font from the selected metafile font, the
// advances, the origin from alignment and escapement, and the clip and background around a record.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/fonts/font_data.h"
#include "platform/fonts/font_queries.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "pdf/writer/emw_parser.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/writer_fonts.h"

namespace pdfwriter {

using namespace platform::metafile;

namespace {

constexpr std::uint8_t kDefaultCharset = 1, kSymbolCharset = 2;
// The system's own character set: what the default one stands for here.
constexpr int kSystemCharset = 0;
// Larger fonts are no text a page can hold: the record is dropped. Also the most a width of its
// own may stretch the text, in per cent.
constexpr double kMaxFontSize = 32767;

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int StyleOf(const TLogFont &f) {
    return (f.weight >= 600 ? fsBold : 0) | (f.italic ? fsItalic : 0) | (f.underline ? fsUnderline : 0) |
           (f.strikeOut ? fsStrikeOut : 0);
}

// Metrics of an em of 1 for the face as installed (Arial's proportions when it cannot be read).
TEMWParser::TTextMetrics MeasureFace(const std::string &face, int style) {
    std::shared_ptr<const platform::TFontData> data =
        platform::TFontData::Installed(face, style & fsBold, style & fsItalic);
    if (!data) data = platform::TFontData::Installed("Arial", style & fsBold, style & fsItalic);
    platform::TFontMetrics m;
    if (!data || !platform::ReadFontMetrics(*data, m) || m.Ascent + m.Descent <= 0) return {0.905, 1.117, 1, 0.441};
    TEMWParser::TTextMetrics out{m.Ascent / 1000.0, (m.Ascent + m.Descent) / 1000.0, 1, 0};
    if (const auto os2 = data->Table("OS/2"); os2 && os2->size() >= 4 && m.UnitsPerEm > 0) {
        const auto *b = reinterpret_cast<const std::uint8_t *>(os2->data());
        out.avgWidth = static_cast<std::int16_t>(b[2] << 8 | b[3]) / static_cast<double>(m.UnitsPerEm);
    }
    return out;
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

TEMWParser::TTextMetrics TEMWParser::TextMetrics() {
    const TLogFont &f = dc_.Font();
    const int style = StyleOf(f) & (fsBold | fsItalic);
    const std::string key = f.face + '\n' + std::to_string(style);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) it = metrics_.emplace(key, MeasureFace(f.face, style)).first;
    const TTextMetrics &unit = it->second;
    // A negative height is the em, a positive one the cell; 0 asks for the default size.
    double em = f.height < 0 ? -static_cast<double>(f.height) : f.height > 0 ? f.height / unit.height : 16;
    return {unit.ascent * em, unit.height * em, em, unit.avgWidth * em};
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

bool TEMWParser::SetCurrentFont() {
    // The size follows the transform as well as the font, so the choice is made for every record;
    // the page writes nothing while the font it holds stays the same.
    stateDirty_ = false;
    TLogFont f = dc_.Font();
    if (Upper(f.face) == "WINGDINGS") dc_.Current().font.charset = f.charset = kSymbolCharset;
    const TTextMetrics m = TextMetrics();
    // Heights beyond what a 32-bit em holds make no font.
    const double em = f.height < 0 ? -static_cast<double>(f.height) : std::round(m.em);
    if (em > std::numeric_limits<std::int32_t>::max() / 72) throw EMetafileError("Font size out of range");
    const double size = platform::MulDiv(static_cast<std::int32_t>(em), 72, logPixelsY_) * YLength() / yScale_;
    if (!std::isfinite(size) || size > kMaxFontSize) throw EMetafileError("Font size out of range");
    if (size <= 0) return false;
    const TFontChoice &choice = ChooseFont(f.face, f.charset);
    page_.SetActiveFont(choice.name, StyleOf(f), size, choice.charset);
    // A width of its own stretches the font: the average width asked for against the natural one.
    page_.SetHorizontalScaling(f.width != 0 && m.avgWidth > 0 ? std::min(std::fabs(f.width) / m.avgWidth * 100, kMaxFontSize) : 100);
    return true;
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
    const std::size_t dxStep = (options & ETO_PDY) ? 8 : 4;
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
    if (!SetCurrentFont()) return;
    // Combining marks stay characters: without a shaper to compose them, the text keeps its
    // count and is written as text, its advances placing each character.
    std::vector<float> advances;
    double width = static_cast<double>(rect[2]) - rect[0];
    if (offDx != 0) {
        const double unit = XLength();
        double sum = 0;
        advances.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const double dx = r.I32(offDx + i * dxStep);
            sum += dx;
            advances[i] = static_cast<float>(ClampLength(dx * unit));
        }
        width = sum;
    }
    const double angle = TextAngle();
    const PointD at = CalcTextOrigin({static_cast<double>(r.I32(36)), static_cast<double>(r.I32(40))}, width, angle);
    const float *dx = advances.empty() ? nullptr : advances.data();
    if (wide) {
        std::u16string text(count, u'\0');
        for (std::uint32_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>(r.U16(offString + 2 * i));
        const int n = static_cast<int>(count);
        if (glyphs) {
            const std::vector<std::uint16_t> ids(text.begin(), text.end());
            page_.DevGlyphTextOut(ids.data(), n, at.x, at.y, angle, dx);
        } else if (dx) {
            page_.DevWideTextOutSpaced(text.data(), n, at.x, at.y, angle, dx);
        } else {
            page_.DevWideTextOut(text.data(), n, at.x, at.y, angle);
        }
        return;
    }
    const auto *bytes = r.data.data() + offString;
    const std::string text(bytes, bytes + count);
    // A symbol font's bytes are its own codes; other one-byte text is in the code page of the
    // font's character set, and goes on as Unicode, each character keeping its bytes' advances.
    if (dc_.Font().charset == kSymbolCharset) {
        if (dx) page_.DevTextOutSpaced(text, dx, at.x, at.y, angle);
        else page_.DevTextOut(text, at.x, at.y, angle);
        return;
    }
    std::vector<std::size_t> firstByte;
    const std::u16string units = CodePageCharsToUtf16(text, CharsetToCodePage(dc_.Font().charset), firstByte);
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
    if (!SetCurrentFont()) return;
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
    std::vector<std::uint16_t> units(count);
    for (std::uint32_t i = 0; i < count; ++i) units[i] = r.U16(at + 2 * i);
    if (options & ETO_GLYPH_INDEX) {
        page_.DevGlyphTextOut(units.data(), n, p.x, p.y, angle, nullptr);
        return;
    }
    const std::u16string text(units.begin(), units.end());
    page_.DevWideTextOut(text.data(), n, p.x, p.y, angle);
}

}  // namespace pdfwriter
