/*
 * Presents an ordered list of programs for opening one file type, and lets the user add, remove
 * and reorder them, open the file or show it in its folder. ChooseOpenWithProgram builds a
 * TShellExDlg, fills it with Setup and runs it modally. It reads Programs and SelectedProgram back
 * only when the dialog ends with QDialog::Accepted; ExploreResult calls the explore callback
 * instead. ProgramDelegate draws each list item from the HTML that ProgramItemHtml makes, with the
 * program's small system icon beside it.
 */
#include "explorer/files/shell_ex_dlg.h"

#include "explorer/base/orvik_common.h"
#include "ui/color.h"
#include "ui/draw_html.h"
#include "ui/html_escape.h"
#include "ui/system_image_list.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace explorer {

namespace {

constexpr platform::TColor SelectedColor = 7987711;  // light orange
// Pixels between the item's left and top edges and the icon; the text also starts this far below
// the top.
constexpr int IconMargin = 5;
constexpr int TextGap = 10;

// One program per item, drawn from its mini-HTML with its icon; the item's height follows the text.
class ProgramDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Measures the item's HTML without drawing it, at 80% of the item width and in a box 1000
    // pixels tall. It then returns 1.5 times the larger of the text height and the small-icon
    // height, so a 30-pixel text beside a 16-pixel icon gives max(45, 24) = 45.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        ui::TCanvas canvas;
        canvas.Font = option.font;
        ui::THtmlOptions options;
        options.MeasureOnly = true;
        ui::THtmlResult result;
        // An item rect of zero width is measured as 400 pixels wide.
        const int width = option.rect.width() > 0 ? option.rect.width() : 400;
        ui::DrawHtml(canvas, ProgramItemHtml(index.data().toString()), QRect(0, 0, width * 8 / 10, 1000), options, result);
        const int iconHeight = ui::SystemImageList::Instance().Small().Height();
        const int height = static_cast<int>(std::lround(std::max(1.5 * result.YSize, 1.5 * iconHeight)));
        return {width, height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // Saved and restored so that whatever the drawing sets on the painter does not reach the
        // next item.
        painter->save();
        painter->fillRect(option.rect, ui::ColorToQColor(selected ? SelectedColor : platform::clWhite));
        const auto &icons = ui::SystemImageList::Instance().Small();
        const QString program = index.data().toString();
        icons.Draw(*painter, option.rect.left() + IconMargin, option.rect.top() + IconMargin, FileIconIndex(program));
        ui::TCanvas canvas;
        canvas.Painter = painter;
        canvas.Font = option.font;
        canvas.FontColor = selected ? platform::clBlue : platform::clBlack;
        ui::THtmlOptions options;
        options.Selected = selected;
        ui::THtmlResult result;
        // The text begins right of the icon; with a 16-pixel icon that is 5 + 16 + 10 = 31 pixels
        // into the item.
        const int left = option.rect.left() + IconMargin + icons.Width() + TextGap;
        ui::DrawHtml(canvas, ProgramItemHtml(program), QRect(left, option.rect.top() + IconMargin, option.rect.right() - left, option.rect.height()),
                     options, result);
        painter->restore();
    }
};

}  // namespace

// The folder is whatever is left of the string after the file name: "/usr/bin/vim" gives name
// "vim" and folder "/usr/bin/", slash kept. A bare "vim" has no folder and a path ending in '/'
// has no name, so either one shows the whole string in bold.
QString ProgramItemHtml(const QString &program) {
    const QFileInfo info(program);
    const QString name = info.fileName();
    const QString folder = program.left(program.size() - name.size());
    if (name.isEmpty() || folder.isEmpty())
        return "<b>" + ui::HtmlQuote(program) + "</b>";
    return "<b>" + ui::HtmlQuote(name) + "</b><br><font color=\"clgray\">" + ui::HtmlQuote(folder) + "</font>";
}

TShellExDlg::TShellExDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Öffnen mit.."));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setStyleSheet(QStringLiteral("TShellExDlg { background: white; }"));
    resize(416, 374);

    LB = new QListWidget(this);
    LB->setItemDelegate(new ProgramDelegate(LB));
    LB->setUniformItemSizes(false);
    FNEW = new QPushButton(QStringLiteral("Neu"), this);
    FDEL = new QPushButton(QStringLiteral("Entfernen"), this);
    ftop = new QPushButton(QStringLiteral("▲"), this);
    fbottom = new QPushButton(QStringLiteral("▼"), this);
    FOPEN = new QPushButton(QStringLiteral("Öffnen"), this);
    QFont bold = FOPEN->font();
    bold.setBold(true);
    FOPEN->setFont(bold);
    FExplore = new QPushButton(QStringLiteral("Verzeichnis"), this);
    HTMLabel1 = new QLabel(QStringLiteral("<B><A href=\"x\">Änderungen übernehmen</A></B><br>Diesen Dialog beim Öffnen "
                                          "anzeigen? <B>Rechte Strg</B> Taste halten.<br> "),
                           this);
    HTMLabel1->setTextFormat(Qt::RichText);

    auto *side = new QVBoxLayout;
    for (QPushButton *button : {FNEW, FDEL, ftop, fbottom})
        side->addWidget(button);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(LB, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HTMLabel1, 1);
    bottom->addWidget(FExplore);
    bottom->addWidget(FOPEN);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // Returns an empty string when the file dialog is cancelled or selects nothing, and FNEWClick
    // then adds nothing.
    PickProgram = [](QWidget *owner) {
        QFileDialog dialog(owner, QStringLiteral("Programm"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);  // the filter below needs Qt's own
        dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                     : QString();
    };

    connect(FNEW, &QPushButton::clicked, this, [this] { FNEWClick(); });
    connect(FDEL, &QPushButton::clicked, this, [this] { FDELClick(); });
    connect(ftop, &QPushButton::clicked, this, [this] { ftopClick(); });
    connect(fbottom, &QPushButton::clicked, this, [this] { fbottomClick(); });
    // Öffnen and the link both accept; Verzeichnis ends the dialog with ExploreResult, which
    // ChooseOpenWithProgram tells apart from a cancel.
    connect(FOPEN, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(FExplore, &QPushButton::clicked, this, [this] { done(ExploreResult); });
    connect(HTMLabel1, &QLabel::linkActivated, this, [this] { done(QDialog::Accepted); });
    // A double-click accepts only while the buttons are enabled, that is, when Setup found the
    // file to exist.
    connect(LB, &QListWidget::itemDoubleClicked, this, [this] {
        if (FExplore->isEnabled())
            done(QDialog::Accepted);
    });
}

void TShellExDlg::Setup(const QStringList &programs, const QString &extension, const QString &program,
                        const QString &fileName) {
    const bool exists = QFileInfo(fileName).isFile();
    FExplore->setEnabled(exists);
    FOPEN->setEnabled(exists);
    // The caption drops the first character of extension (the dot) and keeps at most 20 more:
    // ".pdf" gives "PDF Dateien öffnen mit..".
    setWindowTitle(extension.isEmpty() ? QStringLiteral("Kein Dateityp")
                                       : extension.mid(1, 20).toUpper() + QStringLiteral(" Dateien öffnen mit.."));
    LB->clear();
    LB->addItems(programs);
    // If program is not in the list, the first row is selected; an empty list leaves nothing
    // selected, so SelectedProgram returns empty.
    const int selected = static_cast<int>(programs.indexOf(program));
    if (selected >= 0)
        LB->setCurrentRow(selected);
    else if (!programs.isEmpty())
        LB->setCurrentRow(0);
}

QStringList TShellExDlg::Programs() const {
    QStringList out;
    for (int i = 0; i < LB->count(); ++i)
        out << LB->item(i)->text();
    return out;
}

QString TShellExDlg::SelectedProgram() const {
    const QListWidgetItem *item = LB->currentItem();
    // The current item counts only while it is also selected.
    return item && item->isSelected() ? item->text() : QString();
}

void TShellExDlg::FNEWClick() {
    const QString program = PickProgram ? PickProgram(this) : QString();
    if (!program.isEmpty())
        LB->addItem(program);
}

// Deleting the item takes it out of the list; with no current item the pointer is null and delete
// does nothing.
void TShellExDlg::FDELClick() { delete LB->currentItem(); }

void TShellExDlg::ftopClick() { move(-1); }

void TShellExDlg::fbottomClick() { move(+1); }

// Moves the current item one row. With rows 0 to 3, moving row 0 up targets -1 and moving row 3
// down targets 4, and both are ignored. Making the moved item current again lets repeated clicks
// keep moving it.
void TShellExDlg::move(int by) {
    const int row = LB->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= LB->count())
        return;
    QListWidgetItem *item = LB->takeItem(row);
    LB->insertItem(target, item);
    LB->setCurrentRow(target);
}

bool ChooseOpenWithProgram(QStringList &programs, const QString &extension, QString &program,
                           const std::function<void(const QString &)> &explore, const QString &fileName) {
    // Parented to the active modal widget when there is one, so it opens above it; otherwise to
    // the active window.
    TShellExDlg dialog(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                         : QApplication::activeWindow());
    dialog.Setup(programs, extension, program, fileName);
    const int result = dialog.exec();
    // Accepted replaces programs with the edited list in its new order, and changes program only
    // when a row is selected. Any other result leaves both untouched and returns false; for
    // Verzeichnis it first calls explore with the file.
    if (result == QDialog::Accepted) {
        programs = dialog.Programs();
        if (const QString selected = dialog.SelectedProgram(); !selected.isEmpty())
            program = selected;
        return true;
    }
    if (result == TShellExDlg::ExploreResult && explore)
        explore(fileName);
    return false;
}

}  // namespace explorer
