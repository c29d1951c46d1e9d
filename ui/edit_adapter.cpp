/*
 * Wraps a widget that may be a QLineEdit, a QPlainTextEdit or a QTextEdit, and maps one set of
 * text, selection, caret, read-only and clipboard operations onto whichever class it is. The
 * constructor classifies the widget once into kind_. Each method first checks IsEdit() and
 * otherwise returns an empty value or 0, or does nothing. It then either uses a property or slot
 * that all three share by name, or casts to the concrete class. The two document-based edits share
 * code through a copy of the text cursor that is taken, changed and written back.
 */
#include "ui/edit_adapter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace ui {
namespace {

// Unchecked casts: they are used only after kind_ has established the concrete class.
QLineEdit *Line(QWidget *w) { return static_cast<QLineEdit *>(w); }
QPlainTextEdit *Plain(QWidget *w) { return static_cast<QPlainTextEdit *>(w); }
QTextEdit *Rich(QWidget *w) { return static_cast<QTextEdit *>(w); }

}  // namespace

EditAdapter::EditAdapter(QWidget *widget) : widget_(widget) {
    // A widget that is none of the three leaves kind_ at None, so IsEdit() stays false for the
    // adapter's lifetime.
    if (qobject_cast<QLineEdit *>(widget))
        kind_ = Kind::Line;
    else if (qobject_cast<QPlainTextEdit *>(widget))
        kind_ = Kind::PlainText;
    else if (qobject_cast<QTextEdit *>(widget))
        kind_ = Kind::RichText;
}

namespace {

// textCursor() returns a copy, so changes to it reach the widget only through SetCursorOf.
QTextCursor CursorOf(QWidget *w, bool plain) { return plain ? Plain(w)->textCursor() : Rich(w)->textCursor(); }
void SetCursorOf(QWidget *w, bool plain, const QTextCursor &c) {
    if (plain)
        Plain(w)->setTextCursor(c);
    else
        Rich(w)->setTextCursor(c);
}
}  // namespace

QString EditAdapter::Text() const {
    if (!IsEdit())
        return {};
    // QLineEdit names its content "text" and both document edits name it "plainText", so one
    // property read covers all three; a rich edit yields its text without formatting.
    return widget_->property(kind_ == Kind::Line ? "text" : "plainText").toString();
}

void EditAdapter::SetText(const QString &text) {
    if (IsEdit())
        widget_->setProperty(kind_ == Kind::Line ? "text" : "plainText", text);
}

int EditAdapter::SelStart() const {
    if (!IsEdit())
        return 0;
    if (kind_ == Kind::Line) {
        const QLineEdit *e = Line(widget_);
        // Without a selection QLineEdit reports selectionStart() as -1, so the caret position is
        // used; this matches the document edits, whose selectionStart() equals position() then.
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    }
    return CursorOf(widget_, kind_ == Kind::PlainText).selectionStart();
}

int EditAdapter::SelLength() const {
    if (!IsEdit())
        return 0;
    if (kind_ == Kind::Line)
        return Line(widget_)->selectionLength();
    const QTextCursor c = CursorOf(widget_, kind_ == Kind::PlainText);
    // Zero when nothing is selected, since both ends then equal the cursor position.
    return c.selectionEnd() - c.selectionStart();
}

QString EditAdapter::SelText() const {
    if (!IsEdit())
        return {};
    if (kind_ == Kind::Line)
        return Line(widget_)->selectedText();
    // selectedText() uses U+2029 for paragraph ends; callers want plain line breaks.
    QString text = CursorOf(widget_, kind_ == Kind::PlainText).selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    // U+2028 comes from soft line breaks within a paragraph; mapping both separators to one '\n'
    // keeps the text's length equal to its count of positions.
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void EditAdapter::SetSel(int start, int length) {
    if (!IsEdit())
        return;
    // Bounds come from the plain-text length. Example: for "abc", SetSel(2, 5) gives start 2 and
    // end clamp(7, 2, 3) = 3, selecting "c"; SetSel(-1, -1) gives start 0 and end 3, selecting
    // all.
    const int size = static_cast<int>(Text().size());
    start = std::clamp(start, 0, size);
    const int end = length < 0 ? size : std::clamp(start + length, start, size);
    if (kind_ == Kind::Line) {
        Line(widget_)->setSelection(start, end - start);
        return;
    }
    const bool plain = kind_ == Kind::PlainText;
    QTextCursor c = CursorOf(widget_, plain);
    // Moving without the anchor first collapses any old selection at start; KeepAnchor then
    // extends it to end, which leaves the caret at end.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    SetCursorOf(widget_, plain, c);
}

void EditAdapter::ReplaceSel(const QString &text) {
    if (!IsEdit())
        return;
    if (kind_ == Kind::Line) {
        // insert() replaces the selected text when there is any, else inserts at the caret.
        Line(widget_)->insert(text);
        return;
    }
    const bool plain = kind_ == Kind::PlainText;
    QTextCursor c = CursorOf(widget_, plain);
    // insertText() replaces the cursor's selection; writing the cursor back moves the widget's
    // caret past the inserted text.
    c.insertText(text);
    SetCursorOf(widget_, plain, c);
}

int EditAdapter::CaretPos() const {
    if (!IsEdit())
        return 0;
    if (kind_ == Kind::Line)
        return Line(widget_)->cursorPosition();
    return CursorOf(widget_, kind_ == Kind::PlainText).position();
}

// A zero-length selection only places the caret, with SetSel's clamping to the text.
void EditAdapter::SetCaretPos(int pos) { SetSel(pos, 0); }

// A non-edit reports read-only, so callers treat it as not editable.
bool EditAdapter::IsReadOnly() const { return !IsEdit() || widget_->property("readOnly").toBool(); }

void EditAdapter::SetReadOnly(bool readOnly) {
    if (IsEdit())
        widget_->setProperty("readOnly", readOnly);
}

QRect EditAdapter::CaretRect() const {
    if (!IsEdit())
        return {};
    // The input-method query is public on all three and already in widget coordinates.
    return widget_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// invokeMethod calls by name the slot all three classes declare, so no cast is needed.
void EditAdapter::Cut() {
    if (IsEdit())
        QMetaObject::invokeMethod(widget_, "cut");
}

void EditAdapter::Copy() {
    if (IsEdit())
        QMetaObject::invokeMethod(widget_, "copy");
}

void EditAdapter::Paste() {
    if (IsEdit())
        QMetaObject::invokeMethod(widget_, "paste");
}

void EditAdapter::SelectAll() {
    if (IsEdit())
        QMetaObject::invokeMethod(widget_, "selectAll");
}

}  // namespace ui
