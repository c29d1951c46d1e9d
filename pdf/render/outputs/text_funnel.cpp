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
    ends_.Clear();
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
    // The first run in page order that the piece continues; near runs found through the index of
    // their ends.
    const auto first = [&](double reach) -> TPDFFunnelRun * {
        bool wholePage = false;
        const auto run = ends_.FirstNear(piece.bottomLeft, reach, [&](std::uint32_t i) { return near(runs_[i], reach); },
                                         wholePage);
        if (run) return &runs_[*run];
        if (wholePage)
            for (auto &r : runs_)
                if (near(r, reach)) return &r;
        return nullptr;
    };
    TPDFFunnelRun *found = nullptr;
    bool withBlank = false;
    if (joining_ && !SeparateRuns) {
        // A piece that starts where a run ends continues it; one a little further on is the next
        // word of it.
        found = first(size / 5);
        if (!found) {
            found = first(size * 0.7);
            withBlank = found != nullptr;
        }
    }
    if (found) {
        if (withBlank)
            found->text += ' ';
        found->text += text;
        ends_.Move(static_cast<std::uint32_t>(found - runs_.data()), found->bottomRight, piece.bottomRight);
        found->bottomRight = piece.bottomRight;
        found->topRight = piece.topRight;
    } else {
        piece.text = text;
        piece.font = font;
        piece.color = color;
        piece.size = size;
        ends_.Add(static_cast<std::uint32_t>(runs_.size()), piece.bottomRight);
        runs_.push_back(std::move(piece));
    }
    joining_ = true;
}

void TPDFTextFunnel::AddImage(TPDFFunnelImage placement) { images_.push_back(std::move(placement)); }

}  // namespace pdf
