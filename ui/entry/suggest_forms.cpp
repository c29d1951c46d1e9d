/*
 * Dialogs for the suggestion lists. TEditList::EditList opens TSuggestEdit modally on a list of
 * lines, one line per text block, and on OK returns the edited lines and stores the auto-learn
 * choice in the user-mode settings. TFileNameEdit asks for a name in a line edit with suggestions
 * from a TSuggestListBox, whose link label opens the suggestion editor. Both dialogs filter their
 * children's events through PreviewKeys, so Escape (and F3 in TSuggestEdit) closes them from any
 * control, and every close goes through done.
 */
#include "ui/entry/suggest_forms.h"

#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "ui/check_box.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/entry/suggest_list_file.h"
#include "ui/handler_guard.h"
#include "ui/html_label.h"
#include "ui/look_and_feel.h"
#include "ui/menus/text_popup_menu.h"
#include "ui/size_grip.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>

namespace ui {
namespace {

QFont Tahoma(int pixelHeight, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

QPushButton *FlatButton(QWidget *parent, const QString &caption, QRect geometry) {
    auto *button = new QPushButton(caption, parent);
    button->setFlat(true);
    // Not auto-default, so Enter in an edit never presses these buttons.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

// The form sees its keys before the focused control (the key preview of the original forms).
void PreviewKeys(QDialog *form) {
    // Only children that exist at this call get the filter, so each constructor calls it last.
    for (QWidget *child : form->findChildren<QWidget *>())
        child->installEventFilter(form);
}

}  // namespace

bool TEditList::EditList(TSuggestListBox *sender, QStringList &lines, bool &autoLearn, bool singleLineEntries,
                         bool showAutoLearnOption) {
    // Modal over the sender's window, or without a parent when there is no sender or edit.
    QWidget *parent = sender && sender->Edit() ? sender->Edit()->window() : nullptr;
    TSuggestEdit form(parent);
    form.sCheckBox1->SetChecked(autoLearn);
    form.SetLines(lines);
    form.SingleLineEntries = singleLineEntries;
    form.ShowAutoLearnOption = showAutoLearnOption;
    // Cancel leaves lines, autoLearn and the stored setting untouched.
    if (form.exec() != kModalOk)
        return false;
    autoLearn = form.sCheckBox1->Checked();
    lines = form.Lines();
    foundation::WriteUserModeBool(platform::toStdString(GetSettingsKey()), autoLearn);
    return true;
}

bool TEditList::GetAutoLearn() {
    return foundation::ReadUserModeBool(platform::toStdString(GetSettingsKey()), true, {}, true);
}

QString TEditList::GetListFolder() {
    // The same history folder that TSuggestComboBox::GetListFileName builds on; ForceFolders is
    // called on it before its name is returned.
    const std::string folder = foundation::GetClientRootFolder() + "Brenholt.HIS/";
    foundation::ForceFolders(folder);
    return platform::toQString(folder);
}

QString TEditList::GetSeedFile() { return FindProgramDataFile(QStringLiteral("words.txt")); }

TSuggestEdit::TSuggestEdit(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSuggestEdit"));
    setWindowTitle(QStringLiteral("Bearbeiten"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(Tahoma(12));
    resize(584, 472);
    // 600 x 200 for the whole window, frame included.
    setMinimumSize(584, 161);

    RTFControl = new TRichEditWithLinks(this);
    RTFControl->setObjectName(QStringLiteral("RTFControl"));
    RTFControl->setAcceptRichText(false);
    RTFControl->setLineWrapMode(QTextEdit::NoWrap);
    RTFControl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RTFControl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    HTMLabel1 = new TSBHTM(bottom);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->SetHTMLText(QStringLiteral(
        "Sie können hier auch ganze Sätze hinterlegen.<br>Einen Umbruch können Sie über die rechte Maustaste einfügen."));
    HTMLabel1->setGeometry(16, 2, 380, 30);
    sCheckBox1 = new TsCheckBox(bottom);
    sCheckBox1->setObjectName(QStringLiteral("sCheckBox1"));
    sCheckBox1->SetCaption(QStringLiteral("Vorschläge automatisch erlernen"));
    sCheckBox1->setGeometry(16, 34, 233, 16);
    auto *buttons = new QWidget(bottom);
    buttons->setObjectName(QStringLiteral("Panel1"));
    FlatButton1 = FlatButton(buttons, QStringLiteral("&Abbrechen"), QRect(4, 28, 80, 25));
    FlatButton1->setToolTip(QStringLiteral("ESC bricht ab"));
    FlatButton2 = FlatButton(buttons, QStringLiteral("&Fertig"), QRect(89, 28, 80, 25));
    FlatButton2->setToolTip(QStringLiteral("F3 übernimmt"));
    connect(FlatButton1, &QPushButton::clicked, this, [this] { done(kModalCancel); });
    connect(FlatButton2, &QPushButton::clicked, this, [this] { done(kModalOk); });

    // Margins of 13 at the top, left and right; the button panel 60 high at the bottom, 185 wide
    // buttons at its right.
    const auto place = [this, bottom, buttons] {
        const int w = width(), h = height();
        RTFControl->setGeometry(13, 13, std::max(0, w - 26), std::max(0, h - 13 - 60));
        bottom->setGeometry(0, h - 60, w, 60);
        buttons->setGeometry(w - 185, 0, 185, 60);
    };
    place();
    // The form filters its own events to re-run the layout on every resize; PreviewKeys only
    // covers children.
    installEventFilter(this);
    // Stored before LoadFormPlacement and later calls, so any later resize reaching the filter
    // finds a layout to run.
    placer_ = place;

    new TSizeGripXP(buttons);
    Menu = new TRTFoxPopupMenu(this);
    Menu->AttachTo(RTFControl);
    Menu->AddItem(QStringLiteral("-"), 0, {}, {});
    // Tag 1 is the only tag InsertBreakClick acts on.
    Menu->AddItem(QStringLiteral("Umbruch einfügen"), 1, {}, [this] { InsertBreakClick(1); });
    LoadFormPlacement(this, QString(), QStringLiteral("TSuggestEdit"), 0, -1);
    SetupForm(this, 1);
    RTFControl->SetOLEDragDrop(false);
    PreviewKeys(this);
}

// One block per line, which Lines reads back. An empty list still leaves one empty block, so Lines
// then returns one empty string.
void TSuggestEdit::SetLines(const QStringList &lines) { RTFControl->setPlainText(lines.join(QLatin1Char('\n'))); }

QStringList TSuggestEdit::Lines() const {
    QStringList lines;
    for (QTextBlock block = RTFControl->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines;
}

void TSuggestEdit::InsertBreakClick(int tag) {
    // Single-line lists get no break marker; the menu item stays, but does nothing for them.
    if (tag == 1 && !SingleLineEntries)
        RTFControl->insertPlainText(QStringLiteral(" <br> "));
}

void TSuggestEdit::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Applied at show time because EditList sets these options after constructing the form.
    HTMLabel1->setVisible(!SingleLineEntries);
    sCheckBox1->setVisible(ShowAutoLearnOption);
    QTextCursor cursor = RTFControl->textCursor();
    // characterCount includes the final paragraph separator, so an empty document gives min(1, 0)
    // = 0 and the cursor stays at its start.
    cursor.setPosition(std::min(1, RTFControl->document()->characterCount() - 1));
    RTFControl->setTextCursor(cursor);
    RTFControl->setFocus();
}

void TSuggestEdit::done(int result) {
    // The buttons, Escape and F3 all close through here, so every close stores the window
    // placement.
    StoreFormPlacement(this, QString(), QStringLiteral("TSuggestEdit"), 0, -1);
    QDialog::done(result);
}

bool TSuggestEdit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == this && event->type() == QEvent::Resize) {
        placer_();
        RTFControl->viewport()->update();
        // false lets the resize go on after the layout has been redone.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Key presses arrive from every child through PreviewKeys; Escape and F3 are consumed, and any
    // other key reaches the focused control.
    if (key == Qt::Key_Escape) {
        done(kModalCancel);
        return true;
    }
    if (key == Qt::Key_F3) {
        done(kModalOk);
        return true;
    }
    return false;
}

TFileNameEdit::TFileNameEdit(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFileNameEdit"));
    setWindowTitle(QStringLiteral("Name"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A fixed-size dialog, centred on the screen, with a white background.
    setFixedSize(281, 117);
    setFont(Tahoma(12));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    SetFormScreenCentre(this, true);

    HTMLabel1 = new TSBHTM(this);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->SetColor(platform::clWhite);
    HTMLabel1->SetHTMLText(QStringLiteral("Dateinamen eingeben:"));
    HTMLabel1->setGeometry(16, 12, 253, 18);
    DFILENAME = new QLineEdit(this);
    DFILENAME->setObjectName(QStringLiteral("DFILENAME"));
    DFILENAME->setGeometry(16, 32, 253, 24);
    DFILENAME->setFont(Tahoma(13, true));
    DFILENAME->setDragEnabled(false);
    HTMLabel2 = new TSBHTM(this);
    HTMLabel2->setObjectName(QStringLiteral("HTMLabel2"));
    HTMLabel2->SetColor(platform::clWhite);
    HTMLabel2->SetFontColor(platform::clGray);
    HTMLabel2->SetHTMLText(QStringLiteral("<A href=\"x\">Vorschläge anpassen</A>"));
    HTMLabel2->setGeometry(17, 56, 140, 18);
    FlatButton1 = FlatButton(this, QStringLiteral("Fertig!"), QRect(160, 64, 109, 41));
    FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
    FlatButton1->setFont(Tahoma(12, true));
    connect(FlatButton1, &QPushButton::clicked, this, [this] { done(kModalOk); });

    Menu = new TTextoxPopupMenu(this);
    Menu->AttachTo(DFILENAME);
    SuggestList = new TSuggestListBox(this);
    // Suggestions start from the first character, one line each, without the auto-learn option in
    // their editor.
    SuggestList->MinChars = 1;
    SuggestList->SingleLineEntries = true;
    SuggestList->ShowAutoLearnOption = false;
    SuggestList->SetEditList(std::make_unique<TEditListHumanFileName>());
    // Return in the edit accepts the dialog (see below); the suggestion popup takes its own Enter
    // first.
    SuggestList->AttachEdit(DFILENAME, Menu);
    // Enter without a suggestion popup (the popup takes its own Enter first).
    connect(DFILENAME, &QLineEdit::returnPressed, this, [this] { done(kModalOk); });
    ApplyLookAndFeel(this, 1);
    // Runs after every child exists, so the edit and the link label both get the filter that
    // eventFilter relies on.
    PreviewKeys(this);
    DFILENAME->setFocus();
}

QString TFileNameEdit::FileName() const { return DFILENAME->text(); }
void TFileNameEdit::SetFileName(const QString &name) { DFILENAME->setText(name); }

bool TFileNameEdit::eventFilter(QObject *watched, QEvent *event) {
    // Escape from any child cancels, even while the name edit has the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        done(kModalCancel);
        return true;
    }
    if (watched == HTMLabel2 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left press on the label's link, where HitTest returns a non-empty result, opens
        // the suggestion editor; presses elsewhere on the label pass through.
        if (mouse->button() == Qt::LeftButton && !HTMLabel2->HitTest(mouse->position().toPoint()).isEmpty()) {
            Guarded([this] { SuggestList->EditSuggestions(); });
            return true;
        }
    }
    return false;
}

}  // namespace ui
