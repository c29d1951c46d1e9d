#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QScreen;

namespace explorer {

// A small search-and-select popup ("Suchen, Selektieren:") that callers create by its registered
// name and lay out themselves. A click on another window closes it (and does not reach that
// window); closing without OK leaves the result code 27, the code of Esc.
class TFCustomGridFinder : public QDialog {
    Q_OBJECT
public:
    explicit TFCustomGridFinder(QWidget *parent = nullptr);
    ~TFCustomGridFinder() override;

    static constexpr int kEscapeResult = 27;

    int ResultCode() const { return resultCode_; }
    void SetEntryText(const QString &text) { entryText_ = text; }
    const QStringList &Entries() const { return entries_; }

    // The open popup, if any (at most one at a time).
    static TFCustomGridFinder *OpenPopup();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect workArea_;
    QStringList entries_;
    int resultCode_ = 0;
    int left_ = 0, top_ = 0;
    QString entryText_;
};

// Registers the class under its name "TFCustomGridFinder" (done once at start).
void RegisterGridFinder();

// The rectangle moved (not resized unless it is larger) so that it lies within area.
QRect KeepOnArea(const QRect &rect, const QRect &area);

}  // namespace explorer
