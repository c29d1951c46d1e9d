/*
 * Keeps PDF passwords in memory by path, and asks the user for one in a fixed-size modal dialog.
 * TPdfPasswords is a plain map: Find returns a pointer into it, Remember overwrites any earlier
 * password for the path, and Forget erases it. AskPdfPassword lays out its controls by hand from
 * the top down with a running y, then sizes the dialog to end below the button panel. It returns
 * the field's text only when the dialog was accepted.
 */
#include "explorer/preview/password_dialog.h"

#include "ui/font.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace explorer {

const std::string *TPdfPasswords::Find(const std::string &path) const {
    const auto it = passwords_.find(path);
    // The pointer points into the map and stays valid until that path is forgotten or the object
    // is destroyed; a later Remember for the same path changes the string it points to.
    return it == passwords_.end() ? nullptr : &it->second;
}

void TPdfPasswords::Remember(const std::string &path, std::string password) {
    passwords_[path] = std::move(password);
}

void TPdfPasswords::Forget(const std::string &path) { passwords_.erase(path); }

namespace {

// The message box's measures: its width, the button panel's height and the buttons.
constexpr int kClientWidth = 406;
constexpr int kPanelHeight = 35;
constexpr int kButtonWidth = 90;  // wide enough for "Abbrechen" in the larger font

// A 24-pixel padlock drawn on a transparent background: a filled circle, a white body and a white
// shackle.
QPixmap lockPicture() {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 84, 166));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 22, 22);
    p.setBrush(Qt::white);
    p.drawRect(7, 11, 10, 8);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
    // ellipse as the shackle.
    p.drawArc(QRect(8, 5, 8, 10), 0, 180 * 16);
    return pixmap;
}

}  // namespace

std::optional<QString> AskPdfPassword(QWidget *owner, const QString &fileName, bool wrongBefore) {
    QDialog dialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(QString::fromUtf8(kPasswordDialogTitle));
    dialog.setAutoFillBackground(true);
    QPalette pal = dialog.palette();
    pal.setColor(QPalette::Window, Qt::white);
    dialog.setPalette(pal);
    QFont formFont(QStringLiteral("Tahoma"));
    ui::SetFontSize(formFont, 9);
    QFont labelFont = formFont;
    ui::SetFontSize(labelFont, 10);
    dialog.setFont(formFont);

    // The label grows vertically with its text, so the controls below are placed using its height
    // after UpdateAutoSize.
    auto *message = new ui::TSBHTM(&dialog);
    message->setObjectName(QStringLiteral("MessageLabel"));
    message->setFont(labelFont);
    message->SetColor(platform::clWhite);
    message->SetAlign(ui::TSBHTM::alTop);
    message->SetAutoSizeType(ui::TSBHTM::asVertical);
    message->SetAutoSizing(true);
    message->setFixedWidth(kClientWidth - 20);
    // The file name is HTML-quoted, so markup in a name shows as text.
    message->SetHTMLText(QStringLiteral("Die Datei <b>") + ui::HtmlQuote(fileName) +
                         QStringLiteral("</b> ist verschlüsselt.<br>Bitte das Kennwort eingeben:"));
    message->UpdateAutoSize();
    message->move(10, 8);
    // Running top edge: 8 above the message and 6 between it and the field; each control after
    // that adds its height plus 4.
    int y = 8 + message->height() + 6;

    auto *edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("PasswordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setGeometry(10, y, kClientWidth - 20, 24);
    y += 24 + 4;

    // The note keeps its space even while hidden, so the dialog's height does not depend on
    // wrongBefore.
    auto *note = new QLabel(wrongBefore ? QString::fromUtf8(kWrongPasswordNote) : QString(), &dialog);
    note->setObjectName(QStringLiteral("NoteLabel"));
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    note->setPalette(red);
    note->setGeometry(10, y, kClientWidth - 20, 18);
    note->setVisible(wrongBefore);
    y += 18 + 4;

    auto *panel = new QWidget(&dialog);
    panel->setAutoFillBackground(true);
    QPalette face = panel->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    panel->setPalette(face);
    panel->setGeometry(0, y, kClientWidth, kPanelHeight);
    auto *picture = new QLabel(panel);
    picture->setPixmap(lockPicture());
    picture->setGeometry(5, 5, 24, 24);
    auto *ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QStringLiteral("FB_OK"));
    // Buttons are right-aligned: with a width of 406 and buttons 90 wide, OK spans x 210..300 and
    // Abbrechen spans 306..396.
    ok->setGeometry(kClientWidth - 2 * kButtonWidth - 16, 5, kButtonWidth, 25);
    // As the default button, OK accepts the dialog when Enter is pressed in the password field.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), panel);
    cancel->setObjectName(QStringLiteral("FB_BREAK1"));
    cancel->setGeometry(kClientWidth - kButtonWidth - 10, 5, kButtonWidth, 25);
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Height example: a message 30 high gives y = 8 + 30 + 6 + 28 + 22 = 94, so the dialog is 406
    // x 129.
    dialog.setFixedSize(kClientWidth, y + kPanelHeight);
    edit->setFocus();
    // Cancel, the close button or Escape give nullopt, while an accepted empty field gives an
    // empty string; callers can tell these apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

}  // namespace explorer
