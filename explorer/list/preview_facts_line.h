#pragma once

#include "explorer/base/fact_mark.h"
#include "facts/document_facts.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QMenu;

// The quiet line under the preview with what the shown document says of itself, as the index read
// it: "Belegdatum 14.12.2026 · Absender … · Art Rechnung · Betrag 1.234,56 €", only the facts it
// has. Pointing at a fact marks where it was read on the page; a click shows that page with the
// mark; its menu offers "Angabe korrigieren…". A fact read without much certainty (below
// kUnsure) is marked with a "?". Where the line is narrow each value is shown whole or cut at a
// word's end, the amount always whole; the whole line is its tooltip. The line keeps its height
// while the listed folder has facts at all, whether the focused file has some or not: going
// through the files never moves the page view above it.
namespace explorer {

class TPreviewFactsLine : public QWidget {
    Q_OBJECT

public:
    // The facts shown, in the line's order.
    static constexpr std::array<facts::TField, 4> kShown = {facts::TField::Date, facts::TField::Sender,
                                                            facts::TField::Kind, facts::TField::Amount};

    // mark: where a fact of the shown file was read (nullopt: the mark goes); bring: the user
    // clicked it, so its place is shown (its page turned to, scrolled into view).
    using MarkCallback = std::function<void(const QString &path, std::optional<TFactMark> mark, bool bring)>;
    // "Angabe korrigieren…" on a fact of the file at path: its caption and the value shown.
    using CorrectCallback = std::function<void(const QString &path, facts::TField field, const QString &caption, const QString &shown)>;
    // A fact read less sure than this is marked as unsure.
    static constexpr double kUnsure = 0.6;

    TPreviewFactsLine(MarkCallback mark, CorrectCallback correct, QWidget *parent = nullptr);

    // The line has room under the preview (the listed folder has facts), or none.
    void SetRoom(bool room);
    // The facts of the file at path (nullptr or empty: none, the line stays blank).
    void Show(const QString &path, const facts::TDocumentFacts *facts);

    // For tests: the line as read (its tooltip), the line as shown in its width, and a fact's part
    // of it (nullptr when the fact is not shown).
    QString Text() const;
    QString ShownText() const;
    QLabel *FactLabel(facts::TField field) const;
    // The menu of a fact ("Angabe korrigieren…"), filled but not shown.
    void FillMenu(QMenu &menu, facts::TField field);
    const QString &Path() const { return path_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Fits the shown facts into the line's width.
    void fit();
    // The mark of the fact the label shows; nullopt when it has no place on a page.
    std::optional<TFactMark> markOf(const QLabel *label) const;

    MarkCallback mark_;
    CorrectCallback correct_;
    QString path_;
    std::array<QString, kShown.size()> shown_{};  // each fact's part as it fits
    facts::TDocumentFacts facts_;
    std::array<QLabel *, kShown.size()> labels_{};
    std::array<QLabel *, kShown.size()> dots_{};  // the " · " before each label but the first shown
    bool marking_ = false;  // a fact's mark stands while the pointer is on it
};

}  // namespace explorer
