#pragma once

// One view of the three Qt edits (QLineEdit, QPlainTextEdit, QTextEdit and its subclasses) with the
// operations the edit menus and the text entry need: selection, selected text, replacing it,
// read-only state, the caret and the clipboard commands. Positions count UTF-16 code units from
// the start of the text (line breaks count one).

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace ui {

class EditAdapter {
public:
    // An adapter over widget; IsEdit() is false when widget is none of the three edits.
    explicit EditAdapter(QWidget *widget);

    bool IsEdit() const { return kind_ != Kind::None && widget_ != nullptr; }
    QWidget *Widget() const { return widget_; }

    QString Text() const;
    void SetText(const QString &text);
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    // Selects length units from start (a negative length selects to the end); the caret ends at
    // the selection's end.
    void SetSel(int start, int length);
    // Replaces the selection (or inserts at the caret) with text, as typing would; undoable.
    void ReplaceSel(const QString &text);
    int CaretPos() const;
    void SetCaretPos(int pos);
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly);
    // The caret's rectangle in the widget's coordinates.
    QRect CaretRect() const;

    void Cut();
    void Copy();
    void Paste();
    void SelectAll();

private:
    enum class Kind { None, Line, PlainText, RichText };
    QPointer<QWidget> widget_;
    Kind kind_ = Kind::None;
};

}  // namespace ui
