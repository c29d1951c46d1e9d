#include "pdf/render/outputs/text_funnel.h"

#include <cmath>

#include "pdf/base/pdf_number.h"

namespace pdf {

std::string FunnelMatrixKey(const TPDFMatrix &m) {
    // Made for every word shown: written in place, not joined from a string per number.
    std::string key;
    key.reserve(48);
    for (const double v : {m.a, m.b, m.c, m.d})
        AppendPDFNumber(key, 4, v);
    return key;
}

void TPDFTextFunnel::Clear() {
    runs_.clear();
    images_.clear();
}

void TPDFTextFunnel::AddText(const TPDFMatrix &matrix, const std::string &text, double height, double width,
                             double bottom, double left, double size, const std::string &font,
                             const std::string &color) {
    TPDFFunnelRun piece;
    piece.bottomLeft = TransformPoint(matrix, {left, bottom});
    piece.bottomRight = TransformPoint(matrix, {left + width, bottom});
    piece.topRight = TransformPoint(matrix, {left + width, bottom + height});
    piece.topLeft = TransformPoint(matrix, {left, bottom + height});
    piece.matrixKey = FunnelMatrixKey(matrix);
    piece.afterWordBreak = !joining_;
    piece.annotation = inAnnotation_;
    const auto near = [&](const TPDFFunnelRun &run, double reach) {
        // The distance first: it rules out most runs without comparing texts.
        return std::hypot(run.bottomRight.x - piece.bottomLeft.x, run.bottomRight.y - piece.bottomLeft.y) < reach &&
               run.font == font && run.matrixKey == piece.matrixKey && run.color == color &&
               run.annotation == piece.annotation;
    };
    TPDFFunnelRun *found = nullptr;
    bool withBlank = false;
    if (joining_ && !SeparateRuns) {
        // A piece that starts where a run ends continues it; one a little further on is the next
        // word of it.
        for (auto &run : runs_)
            if (near(run, size / 5)) {
                found = &run;
                break;
            }
        if (!found)
            for (auto &run : runs_)
                if (near(run, size * 0.7)) {
                    found = &run;
                    withBlank = true;
                    break;
                }
    }
    if (found) {
        if (withBlank)
            found->text += ' ';
        found->text += text;
        found->bottomRight = piece.bottomRight;
        found->topRight = piece.topRight;
    } else {
        piece.text = text;
        piece.font = font;
        piece.color = color;
        piece.size = size;
        runs_.push_back(std::move(piece));
    }
    joining_ = true;
}

void TPDFTextFunnel::AddImage(TPDFFunnelImage placement) { images_.push_back(std::move(placement)); }

}  // namespace pdf
