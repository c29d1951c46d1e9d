#pragma once

// The two small modal forms of the suggestion lists: TFileNameEdit ("Name") asks for a file name
// with suggestions from the learned file-name list; TSuggestEdit ("Bearbeiten") edits a whole list
// as plain text, one entry per line. TEditList is the list kind that edits in TSuggestEdit, and
// TEditListHumanFileName the kind of file names (list -30).
//
// Modal results: kModalOk (1) and kModalCancel (2), as exec() returns them.

#include "ui/entry/suggest_list_box.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ui {

class TRichEditWithLinks;
class TSBHTM;
class TsCheckBox;
class TTextoxPopupMenu;
class TRTFoxPopupMenu;

inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

class TEditList : public TAbstractEditList {
public:
    // Shows TSuggestEdit; on "Fertig" takes its lines and check box and stores the flag.
    bool EditList(TSuggestListBox *sender, QStringList &lines, bool &autoLearn, bool singleLineEntries,
                  bool showAutoLearnOption) override;
    // The stored flag (default true, written back).
    bool GetAutoLearn() override;
    // The client root's "Brenholt.HIS/" (created).
    QString GetListFolder() override;
    // "words.txt" from beside the program or the data folders.
    QString GetSeedFile() override;
    virtual QString GetSettingsKey() = 0;
};

class TEditListHumanFileName final : public TEditList {
public:
    int GetListId() override { return -30; }
    QString GetSettingsKey() override { return QStringLiteral("AutoCompleteOrvikFileName.AutoLearning"); }
};

// The list editor.
class TSuggestEdit : public QDialog {
    Q_OBJECT
public:
    explicit TSuggestEdit(QWidget *parent = nullptr);

    bool SingleLineEntries = false;
    bool ShowAutoLearnOption = false;

    TRichEditWithLinks *RTFControl = nullptr;
    TSBHTM *HTMLabel1 = nullptr;
    TsCheckBox *sCheckBox1 = nullptr;
    QPushButton *FlatButton1 = nullptr;  // "&Abbrechen"
    QPushButton *FlatButton2 = nullptr;  // "&Fertig"
    TRTFoxPopupMenu *Menu = nullptr;

    void SetLines(const QStringList &lines);
    QStringList Lines() const;
    // "Umbruch einfügen": " <br> " in place of the selection, unless entries are single lines.
    void InsertBreakClick(int tag);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> placer_;
};

// The name entry.
class TFileNameEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFileNameEdit(QWidget *parent = nullptr);

    QLineEdit *DFILENAME = nullptr;
    TSBHTM *HTMLabel1 = nullptr;
    TSBHTM *HTMLabel2 = nullptr;  // "Vorschläge anpassen"
    QPushButton *FlatButton1 = nullptr;  // "Fertig!"
    TTextoxPopupMenu *Menu = nullptr;
    TSuggestListBox *SuggestList = nullptr;

    // The text of the name field.
    QString FileName() const;
    void SetFileName(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace ui
