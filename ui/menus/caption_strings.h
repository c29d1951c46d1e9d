#pragma once

// A caption seen as lines: "||" in the caption separates them.

#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;

namespace ui {

// The lines of a caption; one (possibly empty) line at least.
QStringList CaptionLines(const QString &caption);
// The caption of lines, "||" between them; a trailing empty line is dropped.
QString JoinCaptionLines(const QStringList &lines);

// The lines view of a menu item's caption; every change writes the caption back.
class TMenuStrings {
public:
    explicit TMenuStrings(QAction *item) : item_(item) {}

    int Count() const;
    QString Get(int index) const;
    void Put(int index, const QString &line);
    void Insert(int index, const QString &line);
    void Delete(int index);
    void Clear();

private:
    QStringList Lines() const;
    void SetLines(const QStringList &lines);

    QPointer<QAction> item_;
};

}  // namespace ui
