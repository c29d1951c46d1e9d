// Every label, button caption and column header of the main window shows its text whole, on a
// real X server with its fonts: at 1400 x 900 and at the smallest size the window can be made
// (the form's own, 691 x 548), in the list and in "Details", a PDF previewed with its facts line
// under it. A text is measured as it is laid out and held against its widget's rectangle: wider
// (or a word broken) or taller is cut.

#include "explorer/app/doc_explorer.h"
#include "explorer/explorer_window_support.h"
#include "explorer/list/list_views.h"
#include "pelmora_process.h"
#include "platform/qt/qstr.h"
#include "support/invoice_pdf.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/html_label.h"
#include "ui/look_and_feel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>
#include <gtest/gtest.h>


#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

QString where(const QWidget &widget) {
    QString name = widget.objectName();
    for (const QWidget *up = widget.parentWidget(); name.isEmpty() && up; up = up->parentWidget())
        name = up->objectName().isEmpty() ? QString() : up->objectName() + QStringLiteral(" > ") + widget.metaObject()->className();
    return name.isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : name;
}

// A label's text laid out as the label lays it out: its size, and whether a word had to break.
QSize labelTextSize(const QLabel &label, int width) {
    QTextDocument doc;
    doc.setDefaultFont(label.font());
    doc.setDocumentMargin(0);
    if (Qt::mightBeRichText(label.text()) && label.textFormat() != Qt::PlainText)
        doc.setHtml(label.text());
    else
        doc.setPlainText(label.text());
    if (label.wordWrap())
        doc.setTextWidth(width);
    const QSizeF size = label.wordWrap() ? doc.size() : QSizeF(doc.idealWidth(), doc.size().height());
    return QSize(qCeil(size.width()), qCeil(size.height()));
}

// Every visible text of the window that does not fit its rectangle.
QStringList cutTexts(QWidget &window) {
    QStringList cut;
    const auto note = [&](const QWidget &widget, const QString &text, QSize need, QSize have) {
        cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                   .arg(where(widget), text.left(60))
                   .arg(need.width())
                   .arg(need.height())
                   .arg(have.width())
                   .arg(have.height());
    };
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            const QRect room = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
            const QSize need = labelTextSize(*label, room.width());
            if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
                note(*label, label->text(), need, room.size());
        } else if (auto *html = qobject_cast<ui::TSBHTM *>(widget)) {
            if (html->GetHtmlText().trimmed().isEmpty())
                continue;
            // Across: a line's height counts a last line of blanks, which shows nothing.
            const QSize need = html->TextExtent();
            if (need.width() > html->width())
                note(*html, html->GetHtmlText(), need, html->size());
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            const QSize need = button->sizeHint();
            if (need.width() > button->width())
                note(*button, button->text(), need, button->size());
        } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section))
                    continue;
                QStyleOptionHeader option;
                option.initFrom(header);
                option.text = header->model()->headerData(section, header->orientation()).toString();
                option.section = section;
                option.fontMetrics = header->fontMetrics();
                const QSize need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header);
                if (need.width() > header->sectionSize(section))
                    note(*header, option.text, need, QSize(header->sectionSize(section), header->height()));
            }
        }
    }
    return cut;
}

class LabelsOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        // The program's own look: its buttons' padding decides what fits.
        qApp->setStyleSheet(ui::LookAndFeelStyleSheet());
        testsupport::writeLetterPdf(dir / "docs" / "Rechnung 2026-117 Müller & Söhne.pdf",
                                    {"Mueller und Soehne GmbH \xB7 Postfach 10 20 \xB7 12345 Musterstadt", "Rechnung Nr. 2026-117",
                                     "Rechnungsdatum: 14.12.2026", "Gesamtbetrag 1.234,50 \x80"});
        testsupport::writeFile(dir / "docs" / "Alte Notiz (ANSI).txt", std::string(1'234'567, 'x'));
        fs::create_directories(dir / "docs" / "Archiv 2025");
        ASSERT_TRUE(xvfbtest::indexFolder(db, dir.Docs()));
        ASSERT_TRUE(xvfbtest::startPelmora(pelmora));
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(db);
        window = std::make_unique<explorer::TDocExplorer>(testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(dir.Docs())),
                                                          std::move(seams));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        xvfbtest::endPelmora(pelmora);
        qApp->setStyleSheet(QString());
    }
    // The window at size, the PDF previewed and its page shown, in the view.
    void showAt(QSize size, explorer::TListView view) {
        window->resize(size);
        window->Views().SetView(view);
        window->ListFolder(QStringLiteral("Rechnung 2026-117 Müller & Söhne.pdf"));
        xvfbtest::waitFor([&] { return window->Pane()->Document().PageCount() > 0; });
        // Whatever comes in its own time (the facts, the page) has come; the layout has settled.
        QTest::qWait(1500);
        QApplication::processEvents();
    }

    testsupport::WindowTestFolders dir;
    fs::path db = dir / "data" / "index.sqlite";
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
};

TEST_F(LabelsOnX, EveryTextOfTheWindowStandsWholeAtEverySize) {
    // The form sets its own smallest size, which is also its first: the user sees the window at it
    // before any layout could ask for more.
    const QSize smallest = window->minimumSize();
    ASSERT_EQ(smallest, window->size()) << "the first size is the smallest";
    for (const QSize size : {QSize(1400, 900), smallest}) {
        for (const explorer::TListView view : {explorer::TListView::List, explorer::TListView::Details}) {
            SCOPED_TRACE(QStringLiteral("%1x%2, view %3").arg(size.width()).arg(size.height()).arg(static_cast<int>(view)).toStdString());
            showAt(size, view);
            window->grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR "/labels-%1x%2-%3.png")
                                    .arg(window->width())
                                    .arg(window->height())
                                    .arg(static_cast<int>(view)));
            const QStringList cut = cutTexts(*window);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
            // The facts line under the preview is among them, its amount always shown.
            const auto *amount = window->findChild<QLabel *>(QStringLiteral("Fact_amount"));
            ASSERT_TRUE(amount && amount->isVisibleTo(window.get()));
            EXPECT_TRUE(amount->text().contains(QStringLiteral("1.234,50"))) << amount->text().toStdString();
        }
    }
}

}  // namespace
