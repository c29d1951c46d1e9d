#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/pdfwriter/pdf_exception.h"

namespace pdfwriter {

class TPDFWriterDocument;
class TPDFImage;
class TPDFPages;
class TPDFPage;

// The page's drawing surface: sized in reference-device pixels, its recording handed to the
// metafile player when the page's canvas is closed. The recording plays nothing yet.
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

// One page of the writer: its content lines, geometry, the cached graphics state, the images it
// uses; written as resources, contents and page objects by Save.
class TPDFPage {
public:
    explicit TPDFPage(TPDFWriterDocument &document);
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

    // Canvas.
    void CreateCanvas();
    void CloseCanvas();
    void DeleteCanvas();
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
    Point DevArcAngles(double x1, double y1, double x2, double y2, double a1, double a2);
    void DevPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void DevRoundRect(int x1, int y1, int x2, int y2, int w, int h);

    // Images.
    void ShowImage(int index, double x, double y, double w, double h, double angle);
    void DevShowImage(int index, double x, double y, double w, double h, double angle);

    // Text state, kept so that an operator is written only when its value changes. Text output
    // itself comes with the writer's fonts.
    void SetBaselineAlign(bool value) { baselineAlign_ = value; }
    void SetHorizontalScaling(double scale);
    void SetCharacterSpacing(double spacing);
    void DevSetCharacterSpacing(double spacing) { SetCharacterSpacing(spacing / factor_); }
    void SetWordSpacing(double spacing);
    void DevSetWordSpacing(double spacing) { SetWordSpacing(spacing / factor_); }
    void SetTextRenderingMode(int mode) { renderMode_ = mode; }
    void SetCharset(int charset) { charset_ = charset; }
    // The font asked for: face name and style bits (bold 1, italic 2, underline 4, strike-out 8).
    void SetActiveFont(const std::string &name, int style, double size, int charset = 0);

    // Resources and writing.
    void AssignResourceNumbers();
    void Save();

    // Used by the document and the writer classes above the page.
    int PageNumber() const { return pageNumber_; }
    void SetIsForm(bool value) { isForm_ = value; }
    bool IsForm() const { return isForm_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    double Factor() const { return factor_; }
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

    std::vector<std::string> content_{"q"};
    TPDFWriterDocument &document_;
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
    bool pageInProgress_ = false;
};

}  // namespace pdfwriter
