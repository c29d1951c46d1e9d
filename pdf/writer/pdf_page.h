#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/metafile/emf_writer.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/text_layer.h"

namespace pdfwriter {

class TPDFPageDocument;
class TPDFImage;
class TPDFPages;
class TPDFPage;
class TPDFWriterFont;
class TPDFCustomAnnotation;
class TPDFActionAnnotation;

// The resolution of the reference device every page's canvas measures (a screen).
inline constexpr int kCanvasDpi = 96;

// The page's drawing surface: sized in reference-device pixels, its recording handed to the
// metafile player when the page's canvas is closed.
class TPDFCanvas {
public:
    TPDFCanvas(int width, int height) : Width(width), Height(height) {}
    virtual ~TPDFCanvas() = default;
    int Width;
    int Height;
    // Whether anything was recorded; an empty recording plays nothing.
    virtual bool HasPicture() const { return false; }
    // Turns the recording into the page's operations.
    virtual void Play(TPDFPage &) {}
};

// The canvas every page gets: what is drawn on Metafile is recorded as an enhanced metafile and
// played into the page when the canvas is closed.
class TPDFMetafileCanvas final : public TPDFCanvas {
public:
    TPDFMetafileCanvas(int width, int height, int dpi) : TPDFCanvas(width, height), Metafile(width, height, dpi) {}
    platform::metafile::TEmfCanvas Metafile;
    bool HasPicture() const override { return !Metafile.Empty(); }
    // Plays through the metafile player (metafile_canvas_play.cpp, above both).
    void Play(TPDFPage &page) override;
};

// One page of the writer: its content lines, geometry, the cached graphics state, the images it
// uses; written as resources, contents and page objects by Save.
class TPDFPage {
public:
    explicit TPDFPage(TPDFPageDocument &document);
    ~TPDFPage();
    TPDFPage(const TPDFPage &) = delete;
    TPDFPage &operator=(const TPDFPage &) = delete;

    // Creation and geometry.
    void SetSize(int kind);
    void SetOrientation(int orientation);
    void SetRotate(int rotation) { rotation_ = rotation; }
    void DevSetWidth(int w);
    void DevSetHeight(int h);
    int DevGetWidth() const;
    int DevGetHeight() const;
    double DevToPdfX(double x);
    double DevToPdfY(double y);
    double PdfToDevX(double x);
    double PdfToDevY(double y);

    TPDFPageDocument &Document() const { return document_; }

    // Canvas.
    void CreateCanvas();
    void CloseCanvas();
    // The canvas given to a caller; from then on size changes leave it alone.
    TPDFCanvas *HandOutCanvas();

    // Graphics state and painting, point units.
    void GStateSave();
    void GStateRestore();
    void ConcatMatrix(double a, double b, double c, double d, double e, double f);
    void Translate(double x, double y);
    void Rotate(double angle);
    void DevSetLineWidth(double w);
    void SetLineCap(int cap);
    void SetLineJoin(int join);
    void SetDash(const std::string &pattern);
    void NoDash();
    void SetRGBFillColor(double r, double g, double b);
    void SetRGBStrokeColor(double r, double g, double b);

    // Paths, point units.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rectangle(double x, double y, double w, double h);
    void ClosePath();
    void NewPath();
    void Clip();
    void EoClip();
    void Fill();
    void EoFill();
    void Stroke();
    void FillAndStroke();
    void EoFillAndStroke();

    // Curves and shapes, point units.
    void Ellipse(double x1, double y1, double x2, double y2);
    void Circle(double x, double y, double r);
    void ArcSegment(bool moveFirst, double cx, double cy, double rx, double ry, double start, double sweep);
    struct Point {
        double X = 0, Y = 0;
    };
    Point ArcAngles(double x1, double y1, double x2, double y2, double startAngle, double endAngle);
    Point Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    Point Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void RotatedRectangle(double x, double y, double w, double h, double angle);

    // Canvas units.
    void DevMoveTo(double x, double y);
    void DevLineTo(double x, double y);
    void DevCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void DevRectangle(double x1, double y1, double x2, double y2);
    void DevEllipse(double x1, double y1, double x2, double y2);
    void DevCircle(double x, double y, double r);
    Point DevArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void DevPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void DevRoundRect(int x1, int y1, int x2, int y2, int w, int h);

    // Images.
    void ShowImage(int index, double x, double y, double w, double h, double angle);
    void DevShowImage(int index, double x, double y, double w, double h, double angle);

    // Text state, kept so that an operator is written only when its value changes.
    void SetBaselineAlign(bool value) { baselineAlign_ = value; }
    void SetHorizontalScaling(double scale);
    // Character and word spacing in text space (points divided by the font size), as the
    // spaced-text runs compute them.
    void SetCharacterSpacing(double spacing);
    void SetWordSpacing(double spacing);
    // Character and word spacing in canvas units: kept in points and written divided by the font
    // size (which lives in the text matrix), again whenever the size changes.
    void DevSetCharacterSpacing(double spacing);
    void DevSetWordSpacing(double spacing);
    // The font asked for: face name and style bits (bold 1, italic 2, underline 4, strike-out 8).
    void SetActiveFont(const std::string &name, int style, double size, int charset = 0);
    void SelectCurrentFont(bool unicode);
    // Points, degrees.
    void SetTextOrigin(double x, double y, double angle);
    // Points above the text's top to its baseline (0 with baseline alignment).
    double GetBaselineOffset();

    // Showing at the current text matrix, point units. One-byte text is Windows-1252 (or the
    // charset's code page); advances are per character in text space (points / size).
    void ShowText(const std::string &text);
    void ShowWideText(const char16_t *text, int count);
    void ShowTextSpaced(const std::string &text, const float *advances);
    void ShowWideTextSpaced(const char16_t *text, int count, const float *advances);
    void ShowGlyphs(const std::uint16_t *glyphs, int count, const float *advances);
    void TextOut(const std::string &text, double x, double y, double angle);
    void WideTextOut(const char16_t *text, int count, double x, double y, double angle);
    void TextOutSpaced(const std::string &text, const float *advances, double x, double y, double angle);
    void WideTextOutSpaced(const char16_t *text, int count, double x, double y, double angle, const float *advances);
    void GlyphTextOut(const std::uint16_t *glyphs, int count, double x, double y, double angle, const float *advances);

    // Canvas units: y is the top of the text unless baseline alignment is on; advances in canvas
    // units (nullptr: none).
    void DevTextOut(const std::string &text, double x, double y, double angle);
    void DevWideTextOut(const char16_t *text, int count, double x, double y, double angle);
    void DevTextOutSpaced(const std::string &text, const float *advances, double x, double y, double angle);
    void DevWideTextOutSpaced(const char16_t *text, int count, double x, double y, double angle, const float *advances);
    void DevGlyphTextOut(const std::uint16_t *glyphs, int count, double x, double y, double angle, const float *advances);
    void DevTextBox(double left, double top, double right, double bottom, const std::string &text, int hAlign, int vAlign);

    // Widths in points (Dev: canvas units) as the text would be shown.
    double TextWidth(const std::string &text);
    double WideTextWidth(const char16_t *text, int count);
    double DevTextWidth(const std::string &text) { return TextWidth(text) * factor_; }
    double DevWideTextWidth(const char16_t *text, int count) { return PdfToDevX(WideTextWidth(text, count)); }
    // Underline and strike-out bars of the text last shown.
    void DrawTextDecoration(double width);
    // Recognised words as invisible text in the document's glyphless font (text_layer.h); the
    // words' points are the page's as shown, origin top left.
    void ShowTextLayer(const std::vector<TOcrWord> &words);

    // A link annotation over the canvas rectangle with a URI action; raises "Cannot create URL to
    // watermark" on a form page.
    TPDFActionAnnotation &SetUrl(double left, double top, double right, double bottom, const std::string &url);
    // A new annotation of the page (a control, ...), owned by the page and listed in its /Annots.
    template <class T, class... A>
    T &AddAnnotation(A &&...args) {
        auto annotation = std::make_unique<T>(this, std::forward<A>(args)...);
        T &added = *annotation;
        annotations_.push_back(std::move(annotation));
        return added;
    }
    // The font text was last shown in, and the fonts the page used.
    TPDFWriterFont *CurrentFont() const { return currentFont_; }
    const std::vector<TPDFWriterFont *> &UsedFonts() const { return usedFonts_; }

    // Resources and writing.
    void AssignResourceNumbers();
    void Save();

    // Used by the document and the writer classes above the page.
    int PageNumber() const { return pageNumber_; }
    void SetIsForm(bool value) { isForm_ = value; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Factor() const { return factor_; }
    TPDFPageDocument &Document() { return document_; }
    // Appends one operator line.
    void AppendOperator(std::string line);
    const std::vector<std::string> &ContentLines() const { return content_; }
    // Ends an open "BT" text object.
    void CloseTextObject();

private:
    void CheckNotInProgress() const;
    // A width or height in canvas units, in points from now on.
    void DevSetSide(int value, int &side);
    void ReplaceCanvas();
    void ConvertedPath() { pathStarted_ = true; }
    void EndPath(const char *op);
    void ArcRest(double cx, double cy, double rx, double ry, double a, double sweep);
    void BeginText();
    std::u16string ToUnicode(const std::string &text);
    // The font that measures a kind of text: the current one when it fits, else the list's.
    TPDFWriterFont &MeasureFont(bool unicode);
    void ApplyDevSpacing();
    void WriteRun(bool unicode, const std::string &run);
    // The width of UTF-16 text in points before spacing, and its gaps.
    struct TMeasure {
        double width = 0;
        int wordGaps = 0, charGaps = 0;
    };
    TMeasure Measure(const char16_t *text, int count);
    double SpacedWidth(const TMeasure &m);
    void ShowRuns(const char16_t *text, int count, const float *advances, bool glyphs);
    // One-byte text (bytes) or UTF-16 text (wide, count) just shown at the canvas point.
    void DetectLinks(const std::string &bytes, const char16_t *wide, int count, double x, double y,
                     const float *advances);

    std::vector<std::string> content_{"q"};
    TPDFPageDocument &document_;
    bool isForm_ = false;
    int resolution_;
    double factor_;
    bool usesText_ = false, usesGreyImage_ = false, usesColorImage_ = false;
    bool canvasHandedOut_ = false;
    int height_ = 842, width_ = 595;
    int sizeKind_ = 2;
    int orientation_ = 0;
    int rotation_ = 0;
    std::vector<TPDFImage *> usedImages_;
    int resourcesNumber_ = 0, pageNumber_ = 0, contentsNumber_ = 0;
    double fontSize_ = 8;
    std::string dash_ = "[] 0";
    double horizontalScaling_ = 100, characterSpacing_ = 0, wordSpacing_ = 0;
    int renderMode_ = 0;
    bool inText_ = false;
    int stateDepth_ = 1;
    int fontDepth_ = 0;
    bool fontChanged_ = true;
    std::unique_ptr<TPDFCanvas> canvas_;
    bool baselineAlign_ = false;
    int charset_ = 0;
    std::string fontName_ = "Helvetica";
    int fontStyle_ = 0;
    bool pathStarted_ = false;
    TPDFWriterFont *currentFont_ = nullptr;
    bool fontIsUnicode_ = false;
    std::vector<TPDFWriterFont *> usedFonts_;
    double textX_ = 0, textY_ = 0, textAngle_ = 0;
    // Spacing asked for in canvas units, in points, while the written value stems from it.
    double devCharSpacing_ = 0, devWordSpacing_ = 0;
    bool charSpacingDev_ = true, wordSpacingDev_ = true;
    struct TSavedTextState {
        double horizontalScaling, characterSpacing, wordSpacing;
    };
    std::vector<TSavedTextState> savedTextStates_;
    std::vector<std::unique_ptr<TPDFCustomAnnotation>> annotations_;
    bool pageInProgress_ = false;
};

}  // namespace pdfwriter
