/*
 * Builds one page's content stream as a list of operator lines and writes its resources, stream
 * and page dictionary. Device-unit calls go through factor_ (resolution / 72) and flip Y against
 * the page height, and any such conversion sets pageInProgress_, after which size and orientation
 * can no longer change. A metafile canvas can be created for the page; CloseCanvas plays its
 * recording through this page's own drawing methods, ahead of the content recorded so far. Save
 * restores every open graphics state, numbers the fonts and images it used, then writes the
 * resources, the content stream, and either a form XObject or a page object.
 */
#include "pdf/writer/pdf_page.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/filters/flate.h"
#include "platform/numeric.h"
#include "platform/scope_exit.h"
#include "pdf/writer/pdf_annotations.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/page_document.h"
#include "pdf/writer/writer_fonts.h"

namespace pdfwriter {

namespace {

constexpr char kPageInProgress[] = "Page in progress";
constexpr double kDegToRad = 0.017453292519943295769;

// Width and height in points of the page size kinds 1 to 19 (portrait).
constexpr std::array<std::pair<int, int>, 19> kPageSizes = {{
    {612, 792}, {595, 842}, {842, 1190}, {612, 1008}, {516, 728}, {459, 649}, {595, 792},
    {728, 1031}, {419, 595}, {612, 936}, {522, 756}, {728, 1031}, {499, 708}, {323, 459},
    {312, 623}, {279, 540}, {279, 639}, {297, 684}, {324, 747},
}};

// Short names used by every operator line below.
std::string f(double v) { return FormatPDFFloat(v); }
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

}  // namespace

TPDFPage::TPDFPage(TPDFPageDocument &document)
    : document_(document), resolution_(document.Resolution), factor_(document.Resolution / 72.0)
{
    // The page's number is taken at creation, so pages are numbered in the order they are made.
    pageNumber_ = document_.AllocObjectNumber();
    // Defaults: size kind 2 (595 x 842 points from the table) and no rotation.
    SetSize(2);
    SetRotate(0);
}

TPDFPage::~TPDFPage() = default;

// ---- geometry ----

void TPDFPage::CheckNotInProgress() const
{
    // Size, orientation and device-size setters go through here and throw once any coordinate
    // conversion has run.
    if (pageInProgress_) throw TPDFException(kPageInProgress);
}

void TPDFPage::SetSize(int kind)
{
    CheckNotInProgress();
    sizeKind_ = kind;
    // A kind outside 1..19 is recorded but keeps the current width and height.
    if (kind >= 1 && kind <= 19) std::tie(width_, height_) = kPageSizes[static_cast<std::size_t>(kind - 1)];
    SetOrientation(orientation_);
    ReplaceCanvas();
}

void TPDFPage::SetOrientation(int orientation)
{
    CheckNotInProgress();
    orientation_ = orientation;
    // Orientation 0 makes the height at least the width and 1 the reverse; other values leave the
    // sides as they are.
    if ((orientation == 0 && height_ < width_) || (orientation == 1 && width_ < height_)) std::swap(width_, height_);
    ReplaceCanvas();
}

void TPDFPage::DevSetSide(int value, int &side)
{
    CheckNotInProgress();
    // Device units become points: at resolution 300, 2480 / (300 / 72) = 595.2 rounds to 595.
    const int points = platform::RoundToInt(value / factor_);
    if (points == side) return;
    side = points;
    // An explicit side makes the size custom (kind 0).
    sizeKind_ = 0;
    ReplaceCanvas();
}

void TPDFPage::DevSetWidth(int w) { DevSetSide(w, width_); }
void TPDFPage::DevSetHeight(int h) { DevSetSide(h, height_); }

int TPDFPage::DevGetWidth() const { return platform::RoundToInt(width_ * factor_); }
int TPDFPage::DevGetHeight() const { return platform::RoundToInt(height_ * factor_); }

double TPDFPage::DevToPdfX(double x)
{
    // Converting a coordinate means drawing has begun, which freezes the page size from here on.
    pageInProgress_ = true;
    return x / factor_;
}

double TPDFPage::DevToPdfY(double y)
{
    pageInProgress_ = true;
    // Device Y runs down from the top and PDF Y up from the bottom: at height 842 and resolution
    // 72, device y 0 becomes 842.
    return height_ - y / factor_;
}

double TPDFPage::PdfToDevX(double x)
{
    pageInProgress_ = true;
    return x * factor_;
}

double TPDFPage::PdfToDevY(double y)
{
    pageInProgress_ = true;
    return (height_ - y) * factor_;
}

// ---- canvas ----

void TPDFPage::CreateCanvas()
{
    // Only one canvas may exist at a time; CloseCanvas drops it before another can be created.
    if (canvas_) throw TPDFException("Canvas for this page already created");
    canvasHandedOut_ = false;
    // The reference device is a screen, the surface the recording is measured against.
    canvas_ = std::make_unique<TPDFMetafileCanvas>(platform::MulDiv(width_, kCanvasDpi, 72),
                                                   platform::MulDiv(height_, kCanvasDpi, 72), kCanvasDpi);
}

void TPDFPage::ReplaceCanvas()
{
    // A canvas already handed out is left alone, since replacing it would free the object the
    // caller holds; otherwise it is rebuilt at the new page size.
    if (canvas_ && !canvasHandedOut_) {
        canvas_.reset();
        CreateCanvas();
    }
}

TPDFCanvas *TPDFPage::HandOutCanvas()
{
    canvasHandedOut_ = true;
    return canvas_.get();
}

void TPDFPage::CloseCanvas()
{
    if (!canvas_) return;
    // The recording goes with the canvas whatever happens; a failed playing marks the document
    // failed, so that its end reports it instead of a file missing this page's drawing.
    const platform::ScopeExit drop([this] {
        canvas_.reset();
        canvasHandedOut_ = false;
    });
    if (canvas_->HasPicture() && canvas_->Width >= 1 && canvas_->Height >= 1) {
        CloseTextObject();
        // Content drawn so far is set aside, so the canvas's drawing comes first in the stream and
        // the earlier lines follow after an empty line.
        std::vector<std::string> before = std::move(content_);
        content_.clear();
        // The font must be selected afresh inside the played drawing.
        fontChanged_ = true;
        try {
            canvas_->Play(*this);
        } catch (const std::exception &e) {
            document_.MarkFailed(std::string("Playing the page's drawing failed: ") + e.what());
            // Rethrown after marking; the scope guard still drops the canvas.
            throw;
        }
        CloseTextObject();
        content_.emplace_back();
        content_.insert(content_.end(), std::make_move_iterator(before.begin()), std::make_move_iterator(before.end()));
    }
}

// ---- graphics state ----

void TPDFPage::AppendOperator(std::string line) { content_.push_back(std::move(line)); }

void TPDFPage::CloseTextObject()
{
    if (inText_) AppendOperator("ET");
    inText_ = false;
}

void TPDFPage::GStateSave()
{
    CloseTextObject();
    AppendOperator("q");
    // The text scaling and spacing are saved alongside each "q" so GStateRestore can bring them
    // back.
    ++stateDepth_;
    savedTextStates_.push_back({horizontalScaling_, characterSpacing_, wordSpacing_});
}

void TPDFPage::GStateRestore()
{
    CloseTextObject();
    // Depth 1 is the base level, so a restore with nothing open writes no "Q".
    if (stateDepth_ <= 1) return;
    AppendOperator("Q");
    --stateDepth_;
    // A font set inside the state just closed is no longer current, so the next text must select
    // it again.
    if (stateDepth_ < fontDepth_) fontChanged_ = true;
    // Scaling and spacing are graphics state: the "Q" brought back the values of the "q".
    if (!savedTextStates_.empty()) {
        const TSavedTextState &saved = savedTextStates_.back();
        horizontalScaling_ = saved.horizontalScaling;
        characterSpacing_ = saved.characterSpacing;
        wordSpacing_ = saved.wordSpacing;
        savedTextStates_.pop_back();
    }
}

void TPDFPage::ConcatMatrix(double a, double b, double c, double d, double e, double f_)
{
    CloseTextObject();
    // The last parameter is f_ so it does not hide the formatting helper f.
    AppendOperator(f(a) + " " + f(b) + " " + f(c) + " " + f(d) + " " + f(e) + " " + f(f_) + " cm");
}

void TPDFPage::Translate(double x, double y) { ConcatMatrix(1, 0, 0, 1, x, y); }

void TPDFPage::Rotate(double angle)
{
    const double a = angle * kDegToRad;
    // Degrees become radians for a counter-clockwise rotation matrix about the current origin.
    ConcatMatrix(std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0);
}

void TPDFPage::DevSetLineWidth(double w)
{
    CloseTextObject();
    // The device width is written in points.
    AppendOperator(f(w / factor_) + " w");
}

void TPDFPage::SetLineCap(int cap)
{
    CloseTextObject();
    AppendOperator(std::to_string(cap) + " J");
}

void TPDFPage::SetLineJoin(int join)
{
    CloseTextObject();
    AppendOperator(std::to_string(join) + " j");
}

void TPDFPage::SetDash(const std::string &pattern)
{
    CloseTextObject();
    // The text object is closed even when the pattern is unchanged; an unchanged pattern writes
    // nothing.
    if (pattern == dash_) return;
    dash_ = pattern;
    AppendOperator(pattern + " d");
}

void TPDFPage::NoDash() { SetDash("[] 0"); }

// The colour setters append without closing the text object, unlike the path and state operators
// around them.
void TPDFPage::SetRGBFillColor(double r, double g, double b) { AppendOperator(f(r) + " " + f(g) + " " + f(b) + " rg"); }
void TPDFPage::SetRGBStrokeColor(double r, double g, double b) { AppendOperator(f(r) + " " + f(g) + " " + f(b) + " RG"); }

// ---- paths ----

void TPDFPage::MoveTo(double x, double y)
{
    CloseTextObject();
    AppendOperator(f(x) + " " + f(y) + " m");
}

void TPDFPage::LineTo(double x, double y)
{
    CloseTextObject();
    AppendOperator(f(x) + " " + f(y) + " l");
}

void TPDFPage::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    CloseTextObject();
    AppendOperator(f(x1) + " " + f(y1) + " " + f(x2) + " " + f(y2) + " " + f(x3) + " " + f(y3) + " c");
}

void TPDFPage::Rectangle(double x, double y, double w, double h)
{
    CloseTextObject();
    AppendOperator(f(x) + " " + f(y) + " " + f(w) + " " + f(h) + " re");
}

void TPDFPage::ClosePath()
{
    CloseTextObject();
    AppendOperator("h");
}

void TPDFPage::NewPath()
{
    CloseTextObject();
    AppendOperator("n");
}

void TPDFPage::Clip()
{
    CloseTextObject();
    // A clip is written only while a path is started; EndPath clears that flag.
    if (pathStarted_) AppendOperator("W");
}

void TPDFPage::EoClip()
{
    CloseTextObject();
    if (pathStarted_) AppendOperator("W*");
}

void TPDFPage::EndPath(const char *op)
{
    CloseTextObject();
    AppendOperator(op);
    pathStarted_ = false;
}

void TPDFPage::Fill() { EndPath("f"); }
void TPDFPage::EoFill() { EndPath("f*"); }
void TPDFPage::Stroke() { EndPath("S"); }
void TPDFPage::FillAndStroke() { EndPath("B"); }
void TPDFPage::EoFillAndStroke() { EndPath("B*"); }

void TPDFPage::DevMoveTo(double x, double y)
{
    ConvertedPath();
    MoveTo(DevToPdfX(x), DevToPdfY(y));
}

void TPDFPage::DevLineTo(double x, double y)
{
    ConvertedPath();
    LineTo(DevToPdfX(x), DevToPdfY(y));
}

void TPDFPage::DevCurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    ConvertedPath();
    CurveTo(DevToPdfX(x1), DevToPdfY(y1), DevToPdfX(x2), DevToPdfY(y2), DevToPdfX(x3), DevToPdfY(y3));
}

void TPDFPage::DevRectangle(double x1, double y1, double x2, double y2)
{
    // After normalizing, y2 is the lower edge in device space, so DevToPdfY(y2) is the PDF bottom:
    // at height 842 and factor 1, y 10..110 gives bottom 732 and height 100.
    NormalizeRect(x1, y1, x2, y2);
    ConvertedPath();
    Rectangle(DevToPdfX(x1), DevToPdfY(y2), DevToPdfX(x2) - DevToPdfX(x1), DevToPdfY(y1) - DevToPdfY(y2));
}

// ---- images ----

void TPDFPage::ShowImage(int index, double x, double y, double w, double h, double angle)
{
    // The index is the one TPDFImages assigned in order of creation.
    if (index < 0 || index >= document_.Images().GetCount()) throw TPDFException("Out of range");
    TPDFImage &image = document_.Images().GetImage(index);
    // One-bit non-indexed and grey images count toward /ImageB, the rest toward /ImageC.
    if ((image.BitsPerComponent() == 1 && !image.Indexed()) || image.Grey())
        usesGreyImage_ = true;
    else
        usesColorImage_ = true;
    // Translate to the corner, rotate if needed, then scale the unit square to w x h, all inside
    // q/Q so the transform does not outlast the image.
    GStateSave();
    Translate(x, y);
    // Rotations under a thousandth of a degree write no rotation matrix.
    if (std::fabs(angle) > 0.001) Rotate(angle);
    ConcatMatrix(w, 0, 0, h, 0, 0);
    AppendOperator("/" + image.Name() + " Do");
    GStateRestore();
    // Each image is listed once however often it is drawn, for the resources and for saving.
    if (std::find(usedImages_.begin(), usedImages_.end(), &image) == usedImages_.end()) usedImages_.push_back(&image);
}

void TPDFPage::DevShowImage(int index, double x, double y, double w, double h, double angle)
{
    // A zero width or height draws nothing and does not mark the page in progress.
    if (w == 0 || h == 0) return;
    // Device Y is the image's top edge; PDF places an image by its lower-left corner, so its
    // height in points is subtracted.
    ShowImage(index, DevToPdfX(x), DevToPdfY(y) - h / factor_, w / factor_, h / factor_, angle);
}

// ---- text state ----

// ---- writing ----

void TPDFPage::AssignResourceNumbers()
{
    for (TPDFWriterFont *font : usedFonts_)
        if (font->ObjectNumber == -1 && font->Used) font->ObjectNumber = document_.AllocObjectNumber();
    // The images are saved here, so their object numbers exist before the /XObject entries refer
    // to them.
    for (TPDFImage *image : usedImages_) image->Save();
}

void TPDFPage::Save()
{
    while (stateDepth_ > 1) GStateRestore();
    AssignResourceNumbers();
    resourcesNumber_ = document_.AllocObjectNumber();
    // A form has no separate contents object: its stream is the page's own object number.
    if (!isForm_) contentsNumber_ = document_.AllocObjectNumber();
    // Forcing depth 2 makes the next restore write one more "Q" and end at depth 1.
    stateDepth_ = 2;
    GStateRestore();
    // Annotations are written before the page dictionary that lists their numbers.
    for (const auto &annotation : annotations_) annotation->Save();

    document_.StartObj(resourcesNumber_);
    document_.WriteStr(std::string(" /ProcSet [/PDF ") + (usesText_ ? "/Text " : "") + (usesGreyImage_ ? "/ImageB " : "") +
                       (usesColorImage_ ? "/ImageC " : "") + "]");
    if (!usedFonts_.empty()) {
        document_.WriteStr("/Font <<");
        for (TPDFWriterFont *font : usedFonts_)
            if (font->Used) document_.WriteStr("/" + font->ResourceName + " " + ref(font->ObjectNumber));
        document_.WriteStr(">>");
    }
    if (!usedImages_.empty()) {
        document_.WriteStr(" /XObject <<");
        for (TPDFImage *image : usedImages_) document_.WriteStr("/" + image->Name() + " " + ref(image->ObjectNumber()));
        document_.WriteStr(">>");
    }
    document_.CloseHObj();
    document_.CloseObj();

    std::string text;
    for (const std::string &line : content_) {
        text += line;
        text += "\r\n";
    }
    // The lines are freed once joined with CRLF, since the page may be large.
    content_.clear();
    content_.shrink_to_fit();
    const int streamNumber = isForm_ ? pageNumber_ : contentsNumber_;
    document_.StartObj(isForm_ ? pageNumber_ : contentsNumber_);
    if (isForm_) {
        document_.WriteStr("/Type /XObject");
        document_.WriteStr("/Subtype /Form");
        document_.WriteStr("/Resources " + ref(resourcesNumber_));
        document_.WriteStr("/Matrix [1 0 0 1 0 0 ]");
        document_.WriteStr("/BBox [0 0 " + std::to_string(width_) + " " + std::to_string(height_) + "]");
    }
    if (document_.Compression == ctFlate) {
        text = pdf::FlateCompressText(text, 2);
        // /Length is taken after compression, so it counts the bytes actually in the stream.
        document_.WriteStr("/Length " + std::to_string(text.size()));
        document_.WriteStr("/Filter /FlateDecode");
    } else {
        document_.WriteStr("/Length " + std::to_string(text.size()));
    }
    document_.WriteStreamBody(streamNumber, std::move(text));
    // A form XObject has no page dictionary.
    if (isForm_) return;

    document_.StartObj(pageNumber_);
    document_.WriteStr("/Type /Page");
    document_.WriteStr("/Parent " + ref(document_.PageTreeNumber()));
    document_.WriteStr("/Resources " + ref(resourcesNumber_));
    document_.WriteStr("/Contents [" + ref(contentsNumber_) + "]");
    document_.WriteStr("/MediaBox [0 0 " + std::to_string(width_) + " " + std::to_string(height_) + "]");
    static constexpr std::array<const char *, 4> kRotate = {"", "/Rotate 90", "/Rotate 180", "/Rotate 270"};
    // Only rotations 1..3 write an entry; 0 and any other value write none.
    if (rotation_ >= 1 && rotation_ <= 3) document_.WriteStr(kRotate[static_cast<std::size_t>(rotation_)]);
    if (!annotations_.empty()) {
        document_.WriteStr("/Annots [");
        for (const auto &annotation : annotations_) document_.WriteStr(ref(annotation->ObjectNumber));
        document_.WriteStr("]");
    }
    document_.CloseHObj();
    document_.CloseObj();
}

}  // namespace pdfwriter
