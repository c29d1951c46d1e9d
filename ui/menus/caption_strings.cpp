/*
 * Treats a menu action's text as lines separated by "||": each TMenuStrings edit reads the current
 * text, changes the list and writes the joined text back, so nothing is cached between calls.
 */
#include "ui/menus/caption_strings.h"

#include <QAction>

namespace ui {

QStringList CaptionLines(const QString &caption) { return caption.split(QLatin1String("||")); }

QString JoinCaptionLines(const QStringList &lines) {
    QStringList kept = lines;
    // Only one trailing empty line is dropped, so {"Open", ""} joins to "Open" and a Put(1, "")
    // there leaves Count at 1.
    if (kept.size() > 1 && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1String("||"));
}

// An empty or missing caption counts as zero lines, although CaptionLines would give one empty
// line; "Open||Ctrl+O" gives two.
QStringList TMenuStrings::Lines() const {
    if (item_ == nullptr || item_->text().isEmpty())
        return {};
    return CaptionLines(item_->text());
}

void TMenuStrings::SetLines(const QStringList &lines) {
    // QPointer becomes null once the action is destroyed, so edits after that do nothing.
    if (item_ != nullptr)
        item_->setText(JoinCaptionLines(lines));
}

int TMenuStrings::Count() const { return static_cast<int>(Lines().size()); }

QString TMenuStrings::Get(int index) const {
    const QStringList lines = Lines();
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

void TMenuStrings::Put(int index, const QString &line) {
    QStringList lines = Lines();
    if (index < 0 || index >= lines.size())
        return;
    lines[index] = line;
    SetLines(lines);
}

void TMenuStrings::Insert(int index, const QString &line) {
    QStringList lines = Lines();
    // Out-of-range positions are clamped: -3 inserts first and 99 appends.
    lines.insert(std::clamp<qsizetype>(index, 0, lines.size()), line);
    SetLines(lines);
}

void TMenuStrings::Delete(int index) {
    QStringList lines = Lines();
    if (index < 0 || index >= lines.size())
        return;
    lines.removeAt(index);
    SetLines(lines);
}

void TMenuStrings::Clear() { SetLines({}); }

}  // namespace ui
