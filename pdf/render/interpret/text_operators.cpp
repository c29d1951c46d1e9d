#include "pdf/render/interpret/text_operators.h"

#include <cmath>
#include <cstdio>

#include "pdf/base/pdf_number.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/parser.h"
#include "pdf/objects/structure.h"
#include "pdf/render/interpret/type3_rasterizer.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "platform/utf8.h"

namespace pdf {

namespace {

constexpr auto translation = MatrixTranslation;
constexpr auto product = MatrixProduct;

// Where a run of text lies from one offset along the baseline to another (ems); rise in glyph
// units. In vertical writing the run goes down the column (offsets along text space's y), its
// glyphs an em wide around their vertical origins.
TPDFTextRun runBetween(const TPDFFontRecord *font, bool vertical, double from, double to, double rise,
                       const TPDFMatrix &textToDevice) {
    TPDFTextRun run;
    if (vertical) {
        run.matrix = product(TPDFMatrix{0, -0.001, 0.001, 0, 0, 0}, textToDevice);
        run.height = 1000;
        run.width = (from - to) * 1000;
        run.bottom = -500;
        run.offset = -from * 1000;
    } else {
        run.matrix = product(TPDFMatrix{0.001, 0, 0, 0.001, 0, 0}, textToDevice);
        run.height = font ? font->Ascent - font->Descent : 0;
        run.width = (to - from) * 1000;
        run.bottom = (font ? font->Descent : 0) + rise;
        run.offset = from * 1000;
    }
    return run;
}

std::string colorText(platform::TColor color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

}  // namespace

std::string ShownGlyphText(const TPDFFontRecord *font, std::uint32_t code, std::uint32_t cid) {
    if (!font)
        return {};
    if (!font->Composite)
        return code < 256 ? font->UnicodeText[code] : std::string();
    std::string text = UnicodeOfCode(font->UnicodeRanges, code);
    if (text.empty() && font->CIDUnicode && cid < font->CIDUnicode->size() && (*font->CIDUnicode)[cid] != 0)
        platform::utf8::append(text, (*font->CIDUnicode)[cid]);
    return text;
}

void TPDFTextShow::Select(const TPDFIndRef &ref) {
    TGlyphWidths widths;
    fonts_.SelectFont(ref, widths);
    font_ = fonts_.CurrentFont;
    // A Type 3 font read in an earlier render takes its procedures' resources from this render's
    // objects (those of the earlier one are gone).
    if (auto *type3 = dynamic_cast<TPDFType3Rasterizer *>(font_ ? font_->Rasterizer.get() : nullptr)) {
        const auto *font = pdf_cast<TPDFDictionary>(ResolveObject(const_cast<TPDFIndRef *>(&ref), fonts_.OnResolve));
        type3->Resources = font ? pdf_cast<TPDFDictionary>(ResolveObject(font->GetValue("Resources"), fonts_.OnResolve)) : nullptr;
    }
}

void TPDFTextShow::SelectFontOperand(TPDFOperatorContext &in) {
    const std::string &name = in.State().FontName;
    if (name.empty())
        return;
    const bool reference = name.size() > 2 && name.compare(name.size() - 2, 2, " R") == 0;
    TPDFDictionary *resources = in.Resources();
    if (!reference && name[0] != '/')
        return;
    const auto key = std::make_pair(reference ? nullptr : resources, name);
    if (const auto found = selected_.find(key); found != selected_.end()) {
        if (found->second)
            font_ = found->second;
        return;
    }
    const TPDFFontRecord *record = nullptr;
    if (reference) {
        if (const auto *ref = in.Structure() ? pdf_cast<TPDFIndRef>(in.Structure()->ParseObject(name)) : nullptr) {
            Select(*ref);
            record = font_;
        }
    } else {
        const auto *fonts = resources ? pdf_cast<TPDFDictionary>(in.ResolvedValue(resources, "Font")) : nullptr;
        TPDFObject *entry = fonts ? fonts->GetValue(std::string_view(name).substr(1)) : nullptr;
        fonts_.OnBeforeDecode = in.BeforeStream();
        fonts_.OnAfterDecode = in.AfterStream();
        if (const auto *ref = pdf_cast<TPDFIndRef>(entry)) {
            Select(*ref);
            record = font_;
        } else {
            // A font written straight into the resources, or none there (the fallback font):
            // nothing refers to it, so it is found again by its text (see LoadDirectFont).
            record = fonts_.Fonts()[fonts_.LoadDirectFont(entry)].get();
            font_ = record;
        }
    }
    selected_[key] = record;
}

bool TPDFTextShow::Execute(TPDFOperatorContext &in, std::string_view op) {
    TPDFGraphicsState &st = in.State();
    TPDFOperandStack &ops = in.Operands();
    const auto nextLine = [&](double tx, double ty) {
        st.TextLineMatrix = product(translation(tx, ty), st.TextLineMatrix);
        st.TextMatrix = st.TextLineMatrix;
    };
    if (op == "BT") {
        st.TextMatrix = st.TextLineMatrix = TPDFMatrix{};
        in.CurrentOutput().BeginText(st);
    } else if (op == "ET") {
        in.CurrentOutput().EndText(st);
    } else if (op == "Tf") {
        st.FontSize = ops.PopNumber();
        st.FontName = std::string(ops.PopOperand());
        SelectFontOperand(in);
    } else if (op == "Tc") {
        st.CharSpacing = ops.PopNumber();
    } else if (op == "Tw") {
        st.WordSpacing = ops.PopNumber();
    } else if (op == "Tz") {
        st.HorizontalScaling = ops.PopNumber();
    } else if (op == "Ts") {
        st.TextRise = ops.PopNumber();
    } else if (op == "TL") {
        st.Leading = ops.PopNumber();
    } else if (op == "Tr") {
        st.RenderMode = platform::RoundToInt(ops.PopNumber());
    } else if (op == "Td" || op == "TD") {
        const double ty = ops.PopNumber(), tx = ops.PopNumber();
        if (op == "TD")
            st.Leading = -ty;
        nextLine(tx, ty);
    } else if (op == "Tm") {
        double v[6];
        for (int i = 5; i >= 0; --i)
            v[i] = ops.PopNumber();
        st.TextMatrix = st.TextLineMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (op == "T*") {
        nextLine(0, -st.Leading);
    } else if (op == "Tj") {
        in.SetArrayCount(1);
        ShowText(in);
    } else if (op == "TJ") {
        if (in.ArrayCount() > 0)
            ShowText(in);
    } else if (op == "'" || op == "\"") {
        if (op == "\"" && ops.Count() >= 3) {
            // aw ac string: word and character spacing, then as '.
            st.WordSpacing = PDFTextToFloat(ops.Item(ops.Count() - 3));
            st.CharSpacing = PDFTextToFloat(ops.Item(ops.Count() - 2));
        }
        nextLine(0, -st.Leading);
        in.SetArrayCount(1);
        ShowText(in);
    } else {
        return false;
    }
    return true;
}

void TPDFTextShow::ShowGlyphRun(TPDFOperatorContext &in, TPDFGlyphRun &glyphs, const TGlyphReports &unreported) {
    TPDFType3Rasterizer *type3 = glyphs.shown.type3;
    const TPDFFontRecord *font = glyphs.shown.font;
    // A Type 3 glyph is reported when its procedure runs, so that the glyphs it shows in turn come
    // after it; those never drawn are reported at the end.
    std::size_t reported = 0;
    const auto reportUpTo = [&](std::size_t end) {
        for (; OnGlyph && reported < std::min(end, unreported.size()); ++reported)
            OnGlyph(unreported[reported].first, ShownGlyphText(font, unreported[reported].first),
                    unreported[reported].second);
    };
    if (type3 && type3Depth_ < kMaxType3Depth) {
        type3->Interpreter = &in;
        glyphs.drawType3 = [&](std::size_t i, TPDFRenderOutput *output, const TPDFMatrix &matrix) {
            reportUpTo(i + 1);
            // The procedure may show text itself: the font comes back afterwards (the procedure
            // draws through an output of its own, so the text clip stays as it is).
            ++type3Depth_;
            const platform::ScopeExit nested([this, kept = font_] {
                font_ = kept;
                --type3Depth_;
            });
            type3->DrawGlyphOn(output, matrix, glyphs.glyphs[i].name);
        };
    }
    in.ShowGlyphs(glyphs);
    reportUpTo(unreported.size());
}

namespace {

// The glyph a composite font's CID (or code, where the codes name the glyphs) shows: its glyph id
// through the CIDToGIDMap, or the CID itself; empty for a CID past the map.
std::string compositeGlyphName(const TPDFFontRecord &font, std::uint32_t cid) {
    if (font.CIDToGIDMap.empty())
        return "GID:" + std::to_string(cid);
    const std::size_t at = 2 * static_cast<std::size_t>(cid);
    return at + 1 < font.CIDToGIDMap.size()
               ? "GID:" + std::to_string(static_cast<unsigned char>(font.CIDToGIDMap[at]) << 8 |
                                         static_cast<unsigned char>(font.CIDToGIDMap[at + 1]))
               : std::string();
}

}  // namespace

void TPDFTextShow::ShowText(TPDFOperatorContext &in) {
    TPDFOperandStack &ops = in.Operands();
    const std::size_t count = static_cast<std::size_t>(std::max(in.ArrayCount(), 0));
    in.SetArrayCount(0);
    const std::size_t first = count <= ops.Count() ? ops.Count() - count : 0;
    TPDFGraphicsState &st = in.State();
    const double size = st.FontSize;
    if (size == 0 || !std::isfinite(size))
        return;
    SelectFontOperand(in);
    const TPDFFontRecord *font = font_;
    TPDFFontRasterizer *rasterizer = font ? font->Rasterizer.get() : nullptr;
    auto *type3 = dynamic_cast<TPDFType3Rasterizer *>(rasterizer);
    TPDFRenderOutput &output = in.CurrentOutput();
    TPDFGlyphRun glyphs;
    glyphs.shown = {font, rasterizer, type3, st.RenderMode};
    // Glyphs that show Type 3 glyphs nest only a few levels (each level may multiply the work).
    const bool drawsType3 = type3 && type3Depth_ < kMaxType3Depth;
    const bool outputRuns = output.WantsTextRuns();
    const bool runs = OnTextRun || outputRuns;
    const bool words = runs && output.WantsWordRuns();

    // Glyph positions are kept in ems (text space before the font size) along the baseline.
    const double scaling = st.HorizontalScaling / 100;
    const TPDFMatrix textToDevice =
        product(product({size * scaling, 0, 0, size, 0, st.TextRise}, st.TextMatrix), in.DeviceMatrix());
    const TPDFMatrix glyphToEm = type3 ? type3->FontMatrix : TPDFMatrix{0.001, 0, 0, 0.001, 0, 0};
    const double charSpacing = st.CharSpacing / size, wordSpacing = st.WordSpacing / size;
    // Vertical writing moves down the column: glyphs hang from their vertical origins.
    const bool vertical = font && font->Composite && font->VerticalMetrics;
    double x = 0, y = 0;

    // A piece of shown text from one offset along the baseline (or the column) to another.
    const auto sendRun = [&](std::string text, double from, double to, bool joinable) {
        TPDFTextRun run = runBetween(font, vertical, from, to, st.TextRise * 1000 / std::fabs(size), textToDevice);
        run.text = std::move(text);
        const TPDFPoint o = TransformPoint(run.matrix, {0, 0}), up = TransformPoint(run.matrix, {0, 1000});
        run.fontSize = std::hypot(up.x - o.x, up.y - o.y);
        run.fontName = font ? font->FontName : std::string();
        run.color = colorText(st.FillColor);
        run.joinable = joinable;
        if (OnTextRun)
            OnTextRun(run);
        if (outputRuns) {
            glyphs.texts.push_back(std::move(run));
            glyphs.textEnds.push_back(glyphs.glyphs.size());
        }
    };

    // Type 3 glyphs are reported when their procedures run (ShowGlyphRun).
    TGlyphReports unreported;
    const bool stretched = font && !font->Composite && !font->GlyphStretch.empty();
    // (dx, dy): where the glyph's origin lies from the current point, in ems.
    const auto drawGlyph = [&](std::uint32_t code, std::uint32_t cid, const std::string &name, double dx = 0,
                               double dy = 0) {
        TPDFMatrix toEm = glyphToEm;
        // A substitute's glyph fitted across to the width the font gives it.
        if (stretched && code < font->GlyphStretch.size())
            toEm.a *= font->GlyphStretch[code], toEm.b *= font->GlyphStretch[code];
        TPDFShownGlyph glyph{code, name, product(product(toEm, translation(x + dx, y + dy)), textToDevice)};
        if (OnGlyph && type3)
            unreported.emplace_back(code, glyph.matrix);
        else if (OnGlyph)
            OnGlyph(code, ShownGlyphText(font, code, cid), glyph.matrix);
        if (!type3 || drawsType3)
            glyphs.glyphs.push_back(std::move(glyph));
        // A Type 3 glyph's procedure counts its own work; an outline counts by its size on the
        // device (built here when the glyph was not drawn before), so that one too large to fill
        // stops the render before it reaches the output.
        if (!type3 && rasterizer && !name.empty())
            glyphs.glyphs.back().work = in.CountGlyph(glyphs.glyphs.back().matrix, *rasterizer, name);
    };
    // A glyph-space width as a move along the baseline (a Type 3 FontMatrix may turn it).
    const auto advance = [&](double width) {
        if (type3) {
            x += width * glyphToEm.a;
            y += width * glyphToEm.b;
        } else {
            x += width / 1000;
        }
    };

    for (std::size_t i = first; i < ops.Count(); ++i) {
        const std::string_view token = ops.Item(i);
        if (token.empty() || (token[0] != '(' && token[0] != '<')) {
            (vertical ? y : x) -= PDFTextToFloat(token) / 1000;  // a TJ adjustment, thousandths of an em
            continue;
        }
        const std::string bytes = token[0] == '(' ? DecodeLiteralString(token) : CleanHexString(token);
        double &along = vertical ? y : x;
        const double start = along;
        std::string text;
        // Word runs: a blank ends the word before it (a blank that starts a word belongs to it);
        // the next word starts behind the blank and does not continue an earlier run.
        double wordStart = along;
        bool wordJoinable = true;
        const auto collect = [&](std::string_view codeText, double before) {
            if (!words) {
                text += codeText;
                return;
            }
            if (codeText == " " && !text.empty()) {
                sendRun(std::move(text), wordStart, before, wordJoinable);
                text.clear();
                wordJoinable = false;
                wordStart = along;
                return;
            }
            text += codeText;
        };
        if (font && font->Composite) {
            const TPDFCMap &cmap = font->CMap ? *font->CMap : *TPDFCMap::Identity(false);
            for (std::size_t k = 0; k < bytes.size();) {
                const TPDFCMapCode c = cmap.Next(bytes, k);
                const std::uint32_t key = font->GlyphsByCode ? c.code : c.cid;
                const double before = along;
                const double w0 = font->CIDWidths ? font->CIDWidths->Width(key) : 1000;
                // Word spacing applies to the one-byte code 32 only.
                const double spacing = charSpacing + (c.length == 1 && c.code == 32 ? wordSpacing : 0);
                if (vertical) {
                    const auto v = font->VerticalMetrics->Find(key, w0);
                    drawGlyph(c.code, c.cid, compositeGlyphName(*font, key), -v.vx / 1000, -v.vy / 1000);
                    y += v.advance / 1000 + spacing;
                } else {
                    drawGlyph(c.code, c.cid, compositeGlyphName(*font, key));
                    advance(w0);
                    x += spacing;
                }
                if (runs)
                    collect(ShownGlyphText(font, c.code, c.cid), before);
            }
        } else {
            for (const char byte : bytes) {
                const auto code = static_cast<unsigned char>(byte);
                const double before = x;
                drawGlyph(code, code, font ? font->GlyphNames[code] : std::string());
                // Widths are thousandths of text space whatever the program's own matrix (its
                // outlines are drawn through that matrix, its advances are not).
                advance(font ? font->Widths[code] : 0);
                x += charSpacing + (code == 32 ? wordSpacing : 0);
                if (runs && font)
                    collect(font->UnicodeText[code], before);
            }
        }
        if (runs && (!words || !text.empty()))
            sendRun(std::move(text), words ? wordStart : start, along, !words || wordJoinable);
    }
    ShowGlyphRun(in, glyphs, unreported);
    st.TextMatrix = product(translation(x * size * scaling, y * size), st.TextMatrix);
}

}  // namespace pdf
