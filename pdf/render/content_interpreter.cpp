/*
 * Interprets PDF content (page contents, form streams and glyph procedures) token by token, and
 * draws either on a canvas in device space or, when EPS is set, through the EPS emitter in user
 * space. Each Interpret call pushes a Frame with its own content, read position, resources,
 * operand stack, graphics state and save stack, and pops it on every exit; nested content starts
 * from a copy of the calling frame's state. Each token tries the path, state and colour operator
 * handlers, then the text operators; a token none of them claims becomes an operand. Every token
 * counts against MaxTokens and Deadline, and running out throws, which the outermost non-glyph
 * Interpret turns into errorText_.
 */
#include "pdf/render/content_interpreter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/objects/objects.h"
#include "pdf/render/content_tokenizer.h"
#include "pdf/render/eps_emitter.h"
#include "pdf/render/object_lookup.h"
#include "platform/exceptions.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"

namespace pdf {

namespace {

// Points failing this are never sent to the canvas, but the current point is still moved to them.
bool finite(const TPDFPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Restores a value when the scope ends, also when it ends by an exception.
template <typename T>
class Restore {
public:
    // Copies the target now and writes the copy back in the destructor, so canvas_, structure_ or
    // deviceMatrix_ are as the caller left them after nested content, even when that content
    // throws.
    explicit Restore(T &target) : target_(target), saved_(target) {}
    ~Restore() { target_ = saved_; }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    T &target_;
    T saved_;
};

}  // namespace

TPDFContentInterpreter::TPDFContentInterpreter() = default;
TPDFContentInterpreter::~TPDFContentInterpreter() = default;

// ---- Objects ---------------------------------------------------------------------------------

TPDFObject *TPDFContentInterpreter::ResolveObject(TPDFObject *obj) const {
    // Every indirect reference is looked up through OnResolve when it is set.
    return ResolveThrough(obj, OnResolve);
}

// A null dictionary gives null, so lookups can be chained without checks, as ApplyExtGState does
// with ExtGState and then the state's name.
TPDFObject *TPDFContentInterpreter::ResolvedValue(const TPDFDictionary *dict, std::string_view key) const {
    return dict ? ResolveObject(dict->GetValue(key)) : nullptr;
}

TPDFObjectResolver TPDFContentInterpreter::Resolver() const {
    // Falls back to the reference's own Resolve when no hook is set; it captures this, so the
    // resolver must not outlive the interpreter.
    return [this](const TPDFIndRef &ref) { return OnResolve ? OnResolve(ref) : ref.Resolve(); };
}

// Returns the first value of key found going up the Parent chain, so a page without Resources of
// its own takes those of a node above it.
TPDFObject *TPDFContentInterpreter::GetInheritedValue(const TPDFDictionary *dict, std::string_view key) const {
    // Parent chains are followed only so far, so one that loops back ends.
    for (int depth = 0; dict && depth < 64; ++depth) {
        if (TPDFObject *value = ResolvedValue(dict, key))
            return value;
        dict = pdf_cast<TPDFDictionary>(ResolvedValue(dict, "Parent"));
    }
    return nullptr;
}

// ---- Interpretation --------------------------------------------------------------------------

std::string TPDFContentInterpreter::ContentText(TPDFObject *object, const TPDFIndRef *reference) {
    auto decoded = [](const TPDFObject *obj) {
        const auto *stream = pdf_cast<TPDFStream>(obj);
        return stream ? stream->GetDecodedData(TPDFStream::Truncated::KeepPrefix) : std::string();
    };
    // A page's Contents is either one stream or an array of streams, joined into one text.
    if (auto *page = pdf_cast<TPDFDictionary>(object)) {
        TPDFObject *contents = ResolvedValue(page, "Contents");
        if (const auto *parts = pdf_cast<TPDFArray>(contents)) {
            // A line feed between the parts, so that the last token of one and the first of the
            // next stay two tokens.
            std::string text;
            for (int i = 0; i < parts->GetCount(); ++i) {
                if (i > 0)
                    text += '\n';
                text += decoded(ResolveObject(parts->GetItem(i)));
            }
            return text;
        }
        return decoded(contents);
    }
    // Anything other than a page is decoded only when a reference is given; otherwise there is no
    // content.
    return reference ? decoded(object) : std::string();
}

void TPDFContentInterpreter::InterpretContent(TPDFGenericCanvas &canvas, TPDFObject *object,
                                              const TPDFIndRef *reference) {
    // Cleared on each call, so errorText_ describes only the content drawn last.
    errorText_.clear();
    // Content deeper than kMaxNesting frames is skipped without a message, which ends a form that
    // draws itself.
    if (frames_.size() >= kMaxNesting)
        return;
    Restore<TPDFGenericCanvas *> keepCanvas(canvas_);
    Restore<TPDFStructure *> keepStructure(structure_);
    canvas_ = &canvas;
    TPDFDictionary *resources = nullptr;
    if (auto *page = pdf_cast<TPDFDictionary>(object)) {
        resources = pdf_cast<TPDFDictionary>(GetInheritedValue(page, "Resources"));
        structure_ = &page->Owner();
    } else if (auto *stream = pdf_cast<TPDFStream>(object)) {
        const TPDFDictionary &dict = stream->Dictionary();
        resources = pdf_cast<TPDFDictionary>(ResolvedValue(&dict, "Resources"));
        // A form with no Resources of its own uses parentResources_.
        if (!resources && dict.GetTypeName() == "XObject")
            resources = parentResources_;
        structure_ = &stream->Owner();
    } else {
        return;
    }
    // A form carries on with the state of the content that draws it.
    const TPDFGraphicsState *inherit = frames_.empty() ? nullptr : &frame().state;
    std::string content;
    try {
        content = ContentText(object, reference);
        // Decoding and reading it is work too: a small form drawn many times over is not free.
        CountWork(static_cast<std::int64_t>(content.size() / 16));
    } catch (const std::exception &e) {
        // No token has been read yet, so the position given is 1.
        errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position 1";
        return;
    }
    Interpret(content, resources, inherit, false);
}

void TPDFContentInterpreter::InterpretGlyph(TPDFGenericCanvas &canvas, std::string_view procedure,
                                            TPDFDictionary *resources, const TPDFMatrix &glyphMatrix) {
    if (frames_.size() >= kMaxNesting)
        return;
    Restore<TPDFGenericCanvas *> keepCanvas(canvas_);
    // Inside the glyph the device matrix is the glyph matrix; the guard puts the caller's matrix
    // back afterwards.
    Restore<TPDFMatrix> keepMatrix(deviceMatrix_);
    canvas_ = &canvas;
    deviceMatrix_ = glyphMatrix;
    const TPDFGraphicsState *inherit = frames_.empty() ? nullptr : &frame().state;
    // A glyph procedure without resources of its own uses those of the content showing the text.
    if (!resources && !frames_.empty())
        resources = frame().resources;
    Interpret(procedure, resources, inherit, true);
}

void TPDFContentInterpreter::Interpret(std::string_view content, TPDFDictionary *resources,
                                       const TPDFGraphicsState *inherit, bool glyph) {
    // Heap allocation keeps references returned by frame() and inherit pointers valid while
    // frames_ reallocates.
    auto f = std::make_unique<Frame>();
    f->content = content;
    f->resources = resources;
    if (inherit) {
        f->state = *inherit;
        // A zero CanvasState means "no canvas save to restore", so a Q back to the starting state
        // never undoes a canvas save made by the calling content.
        f->state.CanvasState = 0;
    }
    f->state.CTM = deviceMatrix_;
    // The bottom of the save stack is the starting state, so one Q too many returns to it and any
    // further Q finds the stack empty.
    f->stack.push_back(f->state);
    f->glyph = glyph;
    frames_.push_back(std::move(f));
    // Runs on every exit, including exceptions, so frames_ always shrinks back to its size at
    // entry.
    const platform::ScopeExit popFrame([this] { frames_.pop_back(); });
    // A glyph's exception is not caught here: it goes to the text drawing that called
    // InterpretGlyph and up to the enclosing Interpret's handler.
    if (glyph) {
        Run();
        return;
    }
    try {
        Run();
    } catch (const std::exception &e) {
        errorText_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position " +
                     std::to_string(Position());
    }
}

void TPDFContentInterpreter::CountToken() { CountWork(1); }

// workExhausted_ never resets here, so once it is set every later count throws and all nested
// levels unwind.
void TPDFContentInterpreter::CountWork(std::int64_t work) {
    tokens_ += work;
    if (tokens_ > MaxTokens)
        workExhausted_ = true;
    // After a clock check at 10000 tokens the next comes only once the count reaches 14096.
    if (!workExhausted_ && Deadline && tokens_ >= nextClockCheck_) {
        // The clock is read every few thousand tokens only.
        nextClockCheck_ = tokens_ + 4096;
        workExhausted_ = platform::clock().now() >= *Deadline;
    }
    if (workExhausted_)
        throw platform::Exception("the page needs more work or time than one render may take");
}

// A text already contained in warningText_ is not added again, so a repeated warning appears once.
void TPDFContentInterpreter::Warn(std::string_view text) {
    if (warningText_.find(text) != std::string::npos)
        return;
    if (!warningText_.empty())
        warningText_ += '\n';
    warningText_ += text;
}

void TPDFContentInterpreter::Run() {
    Frame &f = frame();
    for (;;) {
        // An empty token marks the end of the content.
        const std::string_view token = NextContentToken(f.content, f.position);
        if (token.empty())
            return;
        CountToken();
        Execute(token);
    }
}

// The items up to "]" are pushed as ordinary operands and counted in arrayCount, which SetDash
// uses to know how many to pop back.
void TPDFContentInterpreter::CollectArray() {
    Frame &f = frame();
    f.arrayCount = 0;
    for (;;) {
        const std::string_view token = NextContentToken(f.content, f.position);
        if (token.empty() || token == "]")
            return;
        CountToken();
        f.operands.Push(token);
        ++f.arrayCount;
    }
}

void TPDFContentInterpreter::Execute(std::string_view token) {
    if (token == "[") {
        CollectArray();
        return;
    }
    if (ExecutePathOperator(token) || ExecuteStateOperator(token) || ExecuteColorOperator(token))
        return;
    // Never empty: Run stops at an empty token.
    const unsigned char c = static_cast<unsigned char>(token.front());
    // Only tokens starting with a letter or a quote are offered to the text operators; numbers,
    // names and strings go to the operand stack.
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"';
    if (word && TextOperators && TextOperators->Execute(*this, token))
        return;
    // Unknown operators end up here too, as operands.
    frame().operands.Push(token);
}

// ---- Paths -----------------------------------------------------------------------------------

void TPDFContentInterpreter::BeginPathOnce() {
    // Only the first m or re after a painting starts a new path; Paint and n clear the flag.
    Frame &f = frame();
    if (f.pathBegun)
        return;
    f.pathBegun = true;
    if (EPS)
        EPS->EmitNewPath();
    else
        canvas_->BeginPath();
}

void TPDFContentInterpreter::PathPoint(bool move, double x, double y) {
    // The canvas gets device coordinates; the EPS gets the user coordinates because cm is written
    // into it as a concat that PostScript applies itself.
    const TPDFPoint p = TransformPoint(x, y);
    if (EPS) {
        move ? EPS->EmitMoveTo(x, y) : EPS->EmitLineTo(x, y);
    } else if (finite(p)) {
        move ? canvas_->MoveTo(p.x, p.y) : canvas_->LineTo(p.x, p.y);
    }
    // Stored in device space even when it is not finite; v takes it as its first control point.
    frame().state.CurrentPoint = p;
}

void TPDFContentInterpreter::Curve(const TPDFPoint &p1, const TPDFPoint &p2, const TPDFPoint &p3) {
    if (finite(p1) && finite(p2) && finite(p3))
        canvas_->CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    frame().state.CurrentPoint = p3;
}

// fillRule 0 paints no fill, 1 fills by the nonzero rule and 2 by the even-odd rule, as the
// kPainting rows show.
void TPDFContentInterpreter::Paint(bool close, int fillRule, bool stroke) {
    Frame &f = frame();
    f.pathBegun = false;
    // Patterns and shadings are not drawn: a fill or stroke with one paints nothing.
    const bool fill = fillRule != 0 && !f.state.FillIsPattern();
    stroke = stroke && !f.state.StrokeIsPattern();
    if (EPS) {
        if (close)
            EPS->EmitClosePath();
        if (fill) {
            EPS->EmitColor(f.state.FillPSColor);
            EPS->EmitFill(fillRule == 2);
        }
        if (stroke) {
            EPS->EmitColor(f.state.StrokePSColor);
            EPS->EmitStroke();
        }
        return;
    }
    if (stroke)
        ApplyStrokeState();
    if (fill)
        ApplyFillState(fillRule);
    if (close)
        canvas_->ClosePath();
    // With neither fill nor stroke left the path is still flushed, so a pattern-painted path does
    // not stay on for the next one.
    if (fill && stroke)
        canvas_->FillStrokePath();
    else if (fill)
        canvas_->FillPath();
    else if (stroke)
        canvas_->StrokePath();
    else
        canvas_->FlushPath();
}

bool TPDFContentInterpreter::ExecutePathOperator(std::string_view op) {
    struct Painting {
        std::string_view op;
        bool close;
        int fillRule;
        bool stroke;
    };
    // Each row gives close, fill rule and stroke; "b*", for example, closes, fills even-odd and
    // strokes.
    static constexpr Painting kPainting[] = {
        {"S", false, 0, true},  {"s", true, 0, true},  {"f", false, 1, false},
        {"F", false, 1, false}, {"f*", false, 2, false}, {"B", false, 1, true},
        {"B*", false, 2, true}, {"b", true, 1, true},  {"b*", true, 2, true},
    };
    for (const Painting &p : kPainting)
        if (p.op == op) {
            Paint(p.close, p.fillRule, p.stroke);
            return true;
        }
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    switch (op.front()) {
    case 'm':
    case 'l':
        if (op.size() != 1)
            return false;
        {
            // Operands come off in reverse: y was pushed last.
            const double y = s.PopNumber(), x = s.PopNumber();
            if (op == "m")
                BeginPathOnce();
            PathPoint(op == "m", x, y);
        }
        return true;
    case 'c':
        if (op != "c")
            return false;
        {
            const double y3 = s.PopNumber(), x3 = s.PopNumber(), y2 = s.PopNumber(), x2 = s.PopNumber(),
                         y1 = s.PopNumber(), x1 = s.PopNumber();
            if (EPS) {
                EPS->EmitCurveTo(x1, y1, x2, y2, x3, y3);
                // The current point is kept in device space under EPS as well.
                f.state.CurrentPoint = TransformPoint(x3, y3);
            } else {
                Curve(TransformPoint(x1, y1), TransformPoint(x2, y2), TransformPoint(x3, y3));
            }
        }
        return true;
    case 'v':
    case 'y':
        if (op.size() != 1)
            return false;
        {
            const double y3 = s.PopNumber(), x3 = s.PopNumber(), yc = s.PopNumber(), xc = s.PopNumber();
            const TPDFPoint pc = TransformPoint(xc, yc), p3 = TransformPoint(x3, y3);
            if (EPS) {
                op == "v" ? EPS->EmitCurveFromCurrent(xc, yc, x3, y3) : EPS->EmitCurveToEnd(xc, yc, x3, y3);
                f.state.CurrentPoint = p3;
            } else if (op == "v") {
                Curve(f.state.CurrentPoint, pc, p3);
            } else {
                Curve(pc, p3, p3);
            }
        }
        return true;
    case 'h':
        if (op != "h")
            return false;
        EPS ? EPS->EmitClosePath() : canvas_->ClosePath();
        return true;
    case 'r':
        if (op != "re")
            return false;
        {
            const double h = s.PopNumber(), w = s.PopNumber(), y = s.PopNumber(), x = s.PopNumber();
            BeginPathOnce();
            if (EPS) {
                EPS->EmitMoveTo(x, y);
                EPS->EmitLineTo(x + w, y);
                EPS->EmitLineTo(x + w, y + h);
                EPS->EmitLineTo(x, y + h);
                EPS->EmitClosePath();
            } else {
                const TPDFPoint p[4] = {TransformPoint(x, y), TransformPoint(x + w, y), TransformPoint(x + w, y + h),
                                        TransformPoint(x, y + h)};
                // A rectangle with any non-finite corner is left out entirely.
                if (std::all_of(std::begin(p), std::end(p), finite)) {
                    canvas_->MoveTo(p[0].x, p[0].y);
                    for (int i = 1; i < 4; ++i)
                        canvas_->LineTo(p[i].x, p[i].y);
                    canvas_->ClosePath();
                }
            }
            // The current point ends at the rectangle's (x, y) corner, in device space.
            f.state.CurrentPoint = TransformPoint(x, y);
        }
        return true;
    case 'n':
        if (op != "n")
            return false;
        f.pathBegun = false;
        canvas_->FlushPath();
        return true;
    case 'W':
        if (op == "W" || op == "W*") {
            // W selects the nonzero rule (1) and W* the even-odd rule (2), the same numbers Paint
            // uses.
            const int rule = op == "W" ? 1 : 2;
            if (EPS)
                EPS->EmitClip(rule == 2);
            else
                CanvasSetFillMode(*canvas_, rule);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---- Graphics state --------------------------------------------------------------------------

void TPDFContentInterpreter::PushGraphicsState() {
    Frame &f = frame();
    // A q past the limit only counts in ignoredPushes, and the matching Q then just takes that
    // count down, so q and Q pairs stay aligned.
    if (f.stack.size() > kMaxStateDepth) {
        ++f.ignoredPushes;
        Warn("graphics states nested deeper than " + std::to_string(kMaxStateDepth) + ": further q ignored");
        return;
    }
    if (EPS)
        EPS->EmitSave();
    else
        f.state.CanvasState = canvas_->SaveState();
    f.stack.push_back(f.state);
}

void TPDFContentInterpreter::PopGraphicsState() {
    Frame &f = frame();
    if (f.ignoredPushes > 0) {
        --f.ignoredPushes;
        return;
    }
    if (f.stack.empty())
        return;
    f.state = std::move(f.stack.back());
    f.stack.pop_back();
    // The device matrix follows the restored CTM, since cm changes both.
    deviceMatrix_ = f.state.CTM;
    if (EPS) {
        EPS->EmitRestore();
        return;
    }
    if (f.state.CanvasState != 0)
        canvas_->RestoreState(f.state.CanvasState);
    // The restored state may name another font, so the text operators reselect it.
    if (TextOperators)
        TextOperators->SelectFontOperand(*this);
}

// At 300 DPI a width of 0 becomes 72 / 300 = 0.24 user units.
double TPDFContentInterpreter::OnePixelWidth(double width) const {
    // A width of 0 means the thinnest line the device can draw: one output pixel.
    if (width == 0)
        return 72.0 / (DPI > 0 ? DPI : 72.0);
    return width;
}

void TPDFContentInterpreter::ApplyStrokeState() {
    const TPDFGraphicsState &st = frame().state;
    canvas_->SetStrokeAlpha(st.StrokeAlpha);
    canvas_->SetStrokeColor(st.StrokeColor);
    // The width is the length of the vector (0, LineWidth) under the current transform: a
    // transform scaling by 2 turns a width of 1.5 into 3 pixels.
    const TPDFPoint p0 = TransformPoint(0, 0), p1 = TransformPoint(0, st.LineWidth);
    double width = std::hypot(p1.x - p0.x, p1.y - p0.y);
    if (!std::isfinite(width))
        width = 1;
    canvas_->SetLineWidth(width);
    // The canvas measures dashes in line widths. A pattern with a negative entry, one of zeros
    // only, or lengths beyond reason draws a solid line.
    std::vector<float> dashes;
    // With a line width of 2, dashes [6 2] become [3 1] line widths and a phase of 4 becomes 2.
    const double unit = std::fabs(st.LineWidth);
    bool usable = !st.DashArray.empty() && unit > 0;
    bool someLength = false;
    for (double d : st.DashArray) {
        const double v = usable ? d / unit : 0;
        if (d < 0 || !std::isfinite(v) || v > 1e6) {
            usable = false;
            break;
        }
        someLength = someLength || d > 0;
        dashes.push_back(static_cast<float>(v));
    }
    const double phase = usable ? st.DashPhase / unit : 0;
    if (usable && someLength && std::isfinite(phase) && std::fabs(phase) <= 1e6)
        canvas_->SetDash(dashes, phase);
    else
        canvas_->SetDash({}, 0);
    canvas_->SetLineJoin(st.LineJoin);
    canvas_->SetLineCap(st.LineCap);
}

void TPDFContentInterpreter::ApplyFillState(int rule) {
    const TPDFGraphicsState &st = frame().state;
    canvas_->SetFillAlpha(st.FillAlpha);
    canvas_->SetFillMode(rule);
    canvas_->SetFillColor(st.FillColor);
}

void TPDFContentInterpreter::ApplyExtGState(std::string_view name) {
    const auto *states = pdf_cast<TPDFDictionary>(ResolvedValue(frame().resources, "ExtGState"));
    const auto *gs = pdf_cast<TPDFDictionary>(ResolvedValue(states, WithoutSlash(name)));
    if (!gs)
        return;
    // A dictionary without Type is accepted; one with a Type must be an ExtGState.
    if (gs->IndexOfKey("Type") >= 0 && gs->GetTypeName() != "ExtGState")
        return;
    TPDFGraphicsState &st = frame().state;
    auto number = [&](std::string_view key) { return pdf_cast<TPDFNumeric>(ResolvedValue(gs, key)); };
    if (const auto *lw = number("LW"))
        st.LineWidth = OnePixelWidth(lw->GetValue());
    if (const auto *lc = number("LC"))
        st.LineCap = platform::RoundToInt(lc->GetValue());
    if (const auto *lj = number("LJ"))
        st.LineJoin = platform::RoundToInt(lj->GetValue());
    // Only a two-item [reference size] array is used; the font is named by the reference's text.
    if (const auto *font = pdf_cast<TPDFArray>(ResolvedValue(gs, "Font")); font && font->GetCount() == 2) {
        const auto *ref = pdf_cast<TPDFIndRef>(font->GetItem(0));
        const auto *size = pdf_cast<TPDFNumeric>(font->GetItem(1));
        if (ref && size) {
            st.FontName = ref->GetAsText();
            st.FontSize = size->GetValue();
        }
    }
    if (const auto *ca = number("CA"))
        st.StrokeAlpha = std::clamp(ca->GetValue(), 0.0, 1.0);
    if (const auto *ca = number("ca"))
        st.FillAlpha = std::clamp(ca->GetValue(), 0.0, 1.0);
}

void TPDFContentInterpreter::SetDash() {
    Frame &f = frame();
    TPDFGraphicsState &st = f.state;
    // The phase is the last operand, so it comes off first; the array is then filled from the back
    // so its order is kept.
    st.DashPhase = f.operands.PopNumber();
    // A zero count gives an empty array, which ApplyStrokeState draws as a solid line.
    const int n = std::max(0, f.arrayCount);
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i)
        values[static_cast<std::size_t>(i)] = f.operands.PopNumber();
    // An odd count repeats the pattern once, so that on and off alternate evenly.
    if (n % 2 == 1) {
        // [3] becomes [3 3] and [2 1 4] becomes [2 1 4 2 1 4].
        values.insert(values.end(), values.begin(), values.end());
        f.arrayCount = 0;
    }
    st.DashArray = std::move(values);
}

bool TPDFContentInterpreter::ExecuteStateOperator(std::string_view op) {
    Frame &f = frame();
    TPDFOperandStack &s = f.operands;
    TPDFGraphicsState &st = f.state;
    switch (op.front()) {
    case 'q':
        if (op != "q")
            return false;
        PushGraphicsState();
        return true;
    case 'Q':
        if (op != "Q")
            return false;
        PopGraphicsState();
        return true;
    case 'c':
        if (op != "cm")
            return false;
        {
            TPDFMatrix m;
            m.f = s.PopNumber();
            m.e = s.PopNumber();
            m.d = s.PopNumber();
            m.c = s.PopNumber();
            m.b = s.PopNumber();
            m.a = s.PopNumber();
            if (EPS) {
                EPS->EmitConcat(m);
            } else {
                // Both the device matrix and the state's CTM change, so Q can restore the device
                // matrix from the saved CTM.
                MatrixMultiply(deviceMatrix_, m, deviceMatrix_);
                st.CTM = deviceMatrix_;
            }
        }
        return true;
    case 'w':
        if (op != "w")
            return false;
        // A width of 0 becomes one output pixel, also in the EPS.
        st.LineWidth = OnePixelWidth(s.PopNumber());
        if (EPS)
            EPS->EmitLineWidth(st.LineWidth);
        return true;
    case 'J':
    case 'j':
        if (op.size() != 1)
            return false;
        if (op == "J") {
            st.LineCap = platform::RoundToInt(s.PopNumber());
            if (EPS)
                EPS->EmitLineCap(st.LineCap);
        } else {
            st.LineJoin = platform::RoundToInt(s.PopNumber());
            if (EPS)
                EPS->EmitLineJoin(st.LineJoin);
        }
        return true;
    case 'd':
        if (op == "d") {
            SetDash();
            return true;
        }
        if (f.glyph && (op == "d0" || op == "d1")) {
            // The glyph's width and box: not needed to draw it. After d1 the glyph is a shape only
            // and takes the colour of the text.
            for (int i = op == "d0" ? 2 : 6; i > 0; --i)
                s.PopOperand();
            // Once d1 has been seen, colorLocked stays set for the rest of the glyph.
            f.colorLocked = f.colorLocked || op == "d1";
            return true;
        }
        return false;
    case 'g':
        if (op != "gs")
            return false;
        ApplyExtGState(s.PopOperand());
        return true;
    case 'D':
        if (op != "Do")
            return false;
        {
            // An exception ends this interpretation; the content that drew it (or the renderer)
            // restores the device matrix and the canvas.
            const std::string_view name = s.PopOperand();
            // The q/Q pair undoes whatever the drawn object changes in the graphics state and on
            // the canvas.
            PushGraphicsState();
            DrawXObject(name);
            PopGraphicsState();
        }
        return true;
    case 'B':
        if (op != "BI")
            return false;
        DrawInlineImage();
        return true;
    default:
        return false;
    }
}

}  // namespace pdf
