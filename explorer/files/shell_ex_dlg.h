#pragma once

#include "explorer/files/shell_ex.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace explorer {

// The list entry of a program: its file name in bold, a line break, its folder in grey; only the
// bold text when either part is empty. Names are escaped.
QString ProgramItemHtml(const QString &program);

// The open-with dialog: the programs of one file type in the order they are tried, with buttons
// to add, remove and move them, to open with the selected one, or to show the file in its folder.
class TShellExDlg : public QDialog {
public:
    // done() code of "Verzeichnis".
    static constexpr int ExploreResult = 2;

    explicit TShellExDlg(QWidget *parent = nullptr);

    // Fills the list and the caption for a file of extension; selects program, or the first entry.
    // "Öffnen" and "Verzeichnis" work only for a file that exists.
    void Setup(const QStringList &programs, const QString &extension, const QString &program, const QString &fileName);
    QStringList Programs() const;
    // The selected program, empty when none.
    QString SelectedProgram() const;

    // Picks a program file for "Neu" (a file dialog that shows executable files); tests replace it.
    std::function<QString(QWidget *parent)> PickProgram;

    // The components, by their names.
    QPushButton *FNEW, *FDEL, *fbottom, *ftop, *FOPEN, *FExplore;
    QLabel *HTMLabel1;
    QListWidget *LB;

    void FNEWClick();
    void FDELClick();
    void ftopClick();
    void fbottomClick();

private:
    void move(int by);
};

// The TOpenWithChooser of the dialog: shows it modally and applies its result.
bool ChooseOpenWithProgram(QStringList &programs, const QString &extension, QString &program,
                           const std::function<void(const QString &)> &explore, const QString &fileName);

}  // namespace explorer
