#pragma once

#include "explorer/preview/form_values.h"
#include "foundation/document_form.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

// The form of the shown PDF: an editor over each of the page's fields (at the widget's place, in
// its font size and alignment, Tab going through them in the file's order) showing and changing
// the values typed, which the document keeps across pages until saved, and the form's line above
// the page with "Speichern" and "Speichern unter" and what the user must know (calculations that
// do not run, a form that cannot be filled here). Nothing of the form's scripts runs. The form
// layer sends the saves to Pelmora.
namespace explorer {

class ImageView;

inline constexpr const char *kComputedFieldsNote = "Berechnete Felder werden nicht neu berechnet.";
inline constexpr const char *kXfaOnlyNote = "Dieses Formular (XFA) kann hier nicht ausgefüllt werden.";

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    // The editors live on the view's viewport and follow its zoom and scrolling; they show and
    // change values, the document's.
    TPreviewForm(ImageView &view, TFormValues &values, QWidget *parent);
    ~TPreviewForm() override;

    // The values hold another form (read for the shown file, or none): the editors and the line
    // show it.
    void FormChanged();
    // No form (another file, or the file is read anew): no editors either.
    void Clear();
    // The editors of this page's fields (1-based; 0: none) over the page image.
    void ShowPage(int page);
    bool HasFields() const { return values_.HasFields(); }
    bool Modified() const { return values_.Modified(); }
    // The values went into the file: nothing is changed any more.
    void Saved();
    // A line of its own in the form's line (a refusal, a failure, "Gespeichert als …").
    void Tell(const QString &text);
    // A line shown for kNoticeMs ("Gespeichert."), kept while the same file's form is read anew.
    void Notice(const QString &text);
    // Another file: the notice goes at once.
    void ClearNotice();
    static constexpr int kNoticeMs = 3000;

    // The editors of the shown page in Tab's order, and the field each edits.
    const std::vector<QWidget *> &Editors() const { return editors_; }
    QPushButton *SaveButton() const { return save_; }
    QLabel *Note() const { return note_; }

signals:
    void saveAsked();
    void saveAsAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Editor {
        QWidget *widget;
        int field;
        int widgetIndex;
    };
    QWidget *makeEditor(int field, int widgetIndex);
    // The value of field changed in one editor: the others of the field show it.
    void changed(int field, std::vector<std::string> values, const QWidget *from);
    void showValue(const Editor &editor);
    void place();
    void updateLine();

    ImageView &view_;
    const QObject *viewport_ = nullptr;  // compared only: it may be gone
    TFormValues &values_;
    int page_ = 0;
    std::vector<Editor> shown_;
    std::vector<QWidget *> editors_;
    bool showing_ = false;  // an editor is being set from the values: its signals change nothing
    QLabel *note_ = nullptr;
    QPushButton *save_ = nullptr, *saveAs_ = nullptr;
    QString told_;
    QString notice_;
    QTimer noticeTimer_;
};

}  // namespace explorer
