#pragma once

#include "explorer/base/fact_mark.h"
#include "facts/document_facts.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;

// The quiet line under the preview with what the shown document says of itself, as the index read
// it: "Belegdatum 14.12.2026 · Absender … · Art Rechnung · Betrag 1.234,56 €", only the facts it
// has. Pointing at a fact marks where it was read on the page; a click shows that page with the
// mark. The line keeps its height while the listed folder has facts at all, whether the focused
// file has some or not: going through the files never moves the page view above it.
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

    TPreviewFactsLine(MarkCallback mark, QWidget *parent = nullptr);

    // The line has room under the preview (the listed folder has facts), or none.
    void SetRoom(bool room);
    // The facts of the file at path (nullptr or empty: none, the line stays blank).
    void Show(const QString &path, const facts::TDocumentFacts *facts);

    // For tests: the line as read, and a fact's part of it (nullptr when the fact is not shown).
    QString Text() const;
    QLabel *FactLabel(facts::TField field) const;
    const QString &Path() const { return path_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The mark of the fact the label shows; nullopt when it has no place on a page.
    std::optional<TFactMark> markOf(const QLabel *label) const;

    MarkCallback mark_;
    QString path_;
    facts::TDocumentFacts facts_;
    std::array<QLabel *, kShown.size()> labels_{};
    std::array<QLabel *, kShown.size()> dots_{};  // the " · " before each label but the first shown
    bool marking_ = false;  // a fact's mark stands while the pointer is on it
};

}  // namespace explorer
