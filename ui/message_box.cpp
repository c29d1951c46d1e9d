/*
 * Shows modal information and yes/no boxes. MessageBoxForm builds a white form: an HTML message
 * label, a strip with a drawn picture and the buttons, and a help panel that ShowHelp fills and
 * reveals. PrepareBoxText turns the CRLF and <BR> breaks into <br> and limits the message to
 * kMaxLines lines before a label gets it. RunBox parents the form to the active modal widget or
 * window, centres it on the screen and runs it modally; AskQuestionBox counts only an accepted
 * dialog as yes. InstallMessageBoxForExceptions sends handler exception messages to an information
 * box.
 */
#include "ui/message_box.h"

#include "ui/font.h"
#include "ui/handler_guard.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace ui {
namespace {

// The fixed width of the form and every row. Button lefts come from it: 406 - 170 = 236 for "Ja",
// 406 - 87 = 319 for "Nein" or "Schließen".
constexpr int kClientWidth = 406;
constexpr int kMaxLines = 21;

// A filled circle with "?" or "i", its colour depending on question.
QPixmap BoxPicture(bool question) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(question ? QColor(0, 120, 60) : QColor(0, 84, 166));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 22, 22);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, question ? QStringLiteral("?") : QStringLiteral("i"));
    return pixmap;
}

// TFSB_BOX: the modal box. The form sees every key before its buttons (its key preview).
class MessageBoxForm final : public QDialog {
public:
    MessageBoxForm(QWidget *owner, bool question, const QString &text, const QString &helpText, const QString &caption)
        : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          question_(question),
          helpText_(helpText) {
        // An empty caption falls back to the application name.
        setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
        QFont formFont(QStringLiteral("Tahoma"));
        SetFontHeight(formFont, -11);
        QFont labelFont = formFont;
        const QScreen *screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
        // Only on screens wider than 800 pixels do the fonts switch to point sizes (labels 10, the
        // rest 9); otherwise both keep the -11 height.
        if (screen != nullptr && screen->geometry().width() > 800) {
            SetFontSize(labelFont, 10);
            SetFontSize(formFont, 9);
        }
        setFont(formFont);

        message_ = MakeLabel(this, labelFont, QStringLiteral("MessageLabel"));
        helpPanel_ = new QWidget(this);
        helpPanel_->setObjectName(QStringLiteral("FP_help"));
        helpPanel_->hide();
        help_ = MakeLabel(helpPanel_, labelFont, QStringLiteral("HelpLabel"));

        buttons_ = new QWidget(this);
        buttons_->setAutoFillBackground(true);
        QPalette face = buttons_->palette();
        face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        buttons_->setPalette(face);
        auto *picture = new QLabel(buttons_);
        picture->setPixmap(BoxPicture(question));
        picture->setGeometry(5, 5, 24, 24);
        if (question) {
            ok_ = MakeButton(QStringLiteral("Ja"), QStringLiteral("FB_OK"), kClientWidth - 170, [this] { accept(); });
            no_ = MakeButton(QStringLiteral("Nein"), QStringLiteral("FB_BREAK1"), kClientWidth - 87, [this] { reject(); });
            helpButton_ = MakeButton(QStringLiteral("Hilfe"), QStringLiteral("FBhelpQ"), 40, [this] { ShowHelp(); });
        } else {
            close_ = MakeButton(QStringLiteral("Schließen"), QStringLiteral("FB_BREAK2"), kClientWidth - 87,
                                [this] { reject(); });
            helpButton_ = MakeButton(QStringLiteral("Hilfe"), QStringLiteral("FBhelpS"), 40, [this] { ShowHelp(); });
        }
        helpButton_->setVisible(!helpText.isEmpty());
        message_->SetHTMLText(PrepareBoxText(text));
        const auto close = [this] {
            linkClicked_ = true;
            reject();
        };
        message_->OnLinkClick = close;
        help_->OnLinkClick = close;
        // Runs after every child exists; each one's key presses then reach HandleKey before the
        // child sees them.
        for (QWidget *child : findChildren<QWidget *>())
            child->installEventFilter(this);
        if (screen != nullptr)
            maxHeight_ = static_cast<int>(std::nearbyint(screen->geometry().height() * 0.7));
        Layout();
        (question ? ok_ : close_)->setFocus();
    }

    bool LinkClicked() const { return linkClicked_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Returning true swallows the key, so the focused button never acts on it.
        if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)))
            return true;
        return QDialog::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (!HandleKey(event))
            QDialog::keyPressEvent(event);
    }

private:
    static TSBHTM *MakeLabel(QWidget *parent, const QFont &font, const QString &name) {
        auto *label = new TSBHTM(parent);
        label->setObjectName(name);
        label->setFont(font);
        label->SetColor(platform::clWhite);
        label->SetAlign(TSBHTM::alTop);
        label->SetAutoSizeType(TSBHTM::asVertical);
        label->SetAutoSizing(true);
        // The height of 6 is only a start; vertical auto-sizing sets the real height in Layout.
        label->setGeometry(0, 0, kClientWidth, 6);
        return label;
    }

    template <typename Click>
    QPushButton *MakeButton(const QString &caption, const QString &name, int left, Click click) {
        auto *button = new QPushButton(caption, buttons_);
        button->setObjectName(name);
        button->setGeometry(left, 5, 77, 25);
        // With no auto-default button, QDialog does not press the focused button on Return;
        // HandleKey decides instead.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, GuardedSlot(click));
        return button;
    }

    // The message on top, the buttons 2 pixels below it, the help (when shown) under them.
    void Layout() {
        // Example: a message 60 high puts the strip at y 62, y becomes 97; a help label 40 high
        // gives a 45 panel and y 142, so the height is min(142, maxHeight_).
        message_->setFixedWidth(kClientWidth);
        message_->UpdateAutoSize();
        int y = message_->height() + 2;
        buttons_->setGeometry(0, y, kClientWidth, 35);
        y += 35;
        // isVisible is false while the dialog itself is not shown, so showHelp_ also counts.
        if (helpPanel_->isVisible() || showHelp_) {
            help_->setFixedWidth(kClientWidth);
            help_->UpdateAutoSize();
            helpPanel_->setGeometry(0, y, kClientWidth, help_->height() + 5);
            y += help_->height() + 5;
        }
        setFixedSize(kClientWidth, std::min(y, maxHeight_));
    }

    // Disabling the button makes the help appear once; later clicks cannot reach it.
    void ShowHelp() {
        if (helpText_.isEmpty())
            return;
        help_->SetHTMLText(PrepareBoxText(helpText_));
        showHelp_ = true;
        helpPanel_->show();
        helpButton_->setEnabled(false);
        Layout();
    }

    bool HandleKey(QKeyEvent *event) {
        const int key = event->key();
        // F1 is swallowed, so it triggers nothing else.
        if (key == Qt::Key_F1)
            return true;
        const bool noModifier = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                      Qt::MetaModifier)) == 0;
        // An information box closes on any unmodified key that is not itself a modifier. Keys with
        // Shift, Ctrl, Alt or Meta held go on to the switch below.
        if (!question_ && noModifier && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt &&
            key != Qt::Key_Meta) {
            reject();
            return true;
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused button answers; "Nein" keeps its meaning when chosen with Return.
            if (focusWidget() == no_)
                reject();
            else
                accept();
            return true;
        case Qt::Key_Escape: reject(); return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // The arrows swap focus only between "Ja" and "Nein"; on "Hilfe" they are left to Qt.
            if (question_ && (focusWidget() == ok_ || focusWidget() == no_)) {
                (focusWidget() == ok_ ? no_ : ok_)->setFocus();
                return true;
            }
            return false;
        default: return false;
        }
    }

    bool question_;
    QString helpText_;
    bool linkClicked_ = false;
    bool showHelp_ = false;
    int maxHeight_ = QWIDGETSIZE_MAX;
    TSBHTM *message_ = nullptr;
    TSBHTM *help_ = nullptr;
    QWidget *helpPanel_ = nullptr;
    QWidget *buttons_ = nullptr;
    // ok_ and no_ exist only in a question, close_ only in an information box.
    QPushButton *ok_ = nullptr;
    QPushButton *no_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *helpButton_ = nullptr;
};

// Prefers the active modal widget so the box sits over an already open modal dialog; with neither,
// the owner is null and the box is top-level.
QWidget *ModalOwner() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The form is deleted when this returns. It is centred in the screen's available area, and the
// exec result is returned: Accepted only from "Ja" or Return outside "Nein".
int RunBox(bool question, const QString &text, const QString &helpText, const QString &caption) {
    auto box = std::make_unique<MessageBoxForm>(ModalOwner(), question, text, helpText, caption);
    if (const QScreen *screen = box->screen()) {
        const QRect area = screen->availableGeometry();
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    return box->exec();
}

}  // namespace

QString PrepareBoxText(const QString &text) {
    QString work = text;
    work.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
    // The first replace turns CRLF into <BR>, and this one turns every <BR>, in any case, back
    // into CRLF, so both kinds of break end up as split points.
    work.replace(QLatin1String("<BR>"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    QStringList lines = work.split(QLatin1String("\r\n"));
    // A trailing break would otherwise add an empty last line.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    int added = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Until a non-empty line arrives, each line replaces out, so leading empty lines vanish.
        if (out.isEmpty()) {
            out = lines[i];
            if (!out.isEmpty())
                added = 1;
            continue;
        }
        if (added == kMaxLines && i + 1 < lines.size()) {
            out += QStringLiteral("<br>................<br>") + lines.last();
            break;
        }
        out += QStringLiteral("<br>") + lines[i];
        ++added;
    }
    return out;
}

// Its <BR> is turned into a line break by PrepareBoxText.
QString PossibleErrorPrefix() { return QStringLiteral("<B>Möglicher Fehler:</B><BR>"); }

void ShowMessageBox(const QString &text, const QString &helpText, const QString &caption) {
    RunBox(false, text, helpText, caption);
}

bool AskQuestionBox(const QString &text, const QString &helpText, const QString &caption) {
    // Closing by Escape, "Nein", a link or the title bar is not a yes.
    return RunBox(true, text, helpText, caption) == QDialog::Accepted;
}

void InstallMessageBoxForExceptions() {
    // The message goes through HtmlQuote before reaching the HTML label.
    SetHandlerExceptionHook([](const QString &message) { ShowMessageBox(HtmlQuote(message)); });
}

}  // namespace ui
