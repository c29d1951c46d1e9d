// The preview's page bar in the main window as the look and feel draws it, on a real X server, at
// the window's first width and at a wider one: every control the bar shows stands whole inside
// the bar and the preview (none squeezed below its size, none cut off at the edge), and "Ganze
// Seite" keeps its text.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/preview/preview_page_bar.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "platform/scope_exit.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/html_label.h"
#include "ui/look_and_feel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

QStringList hostArgs(const QString &root) {
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? QStringLiteral("Bar") : i == 10 ? QStringLiteral("0") : i == 11 ? root : "p" + QString::number(i));
    return args;
}

QString nameOf(const QWidget *control) {
    if (const auto *button = qobject_cast<const QToolButton *>(control))
        return button->text();
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : control->objectName();
}

}  // namespace

TEST(PreviewPageBarOnX, EveryControlStandsWholeAtEachWidth) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    const testsupport::WindowTestFolders dir;
    testsupport::writeFile(dir / "docs" / "a.txt", "x");
    testsupport::writeFile(dir / "docs" / "b.pdf", testsupport::emptyPagesPdf(12));
    // The program's look: its buttons' padding makes the bar wider than the plain style's.
    const QString style = qApp->styleSheet();
    qApp->setStyleSheet(ui::LookAndFeelStyleSheet());
    const platform::ScopeExit restore([&] { qApp->setStyleSheet(style); });

    explorer::TDocExplorerSeams seams;
    // No render server: the page count is Orvik's own, which is all the bar needs.
    seams.Transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) { return std::optional<foundation::TStreamStorage>(); };
    seams.PreviewCacheFolder = dir / "cache";
    seams.HyphenateInBackground = false;
    seams.IndexFile = platform::toQString(dir / "index.sqlite");
    explorer::TDocExplorer window(hostArgs(platform::toQString(dir / "docs")), std::move(seams));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.Search().OpenHit(platform::toQString(dir / "docs" / "b.pdf"), 0));
    ASSERT_EQ(window.Pane()->Document().PageCount(), 12);
    explorer::TPreviewPageBar &bar = *window.Pane()->PageBar();
    QWidget &preview = *window.Pane()->parentWidget();

    for (const QSize size : {QSize(713, 548), QSize(1000, 700)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QTest::qWait(200);
        ASSERT_EQ(window.width(), size.width());
        int shown = 0;
        for (QWidget *control : bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            ++shown;
            const QString name = nameOf(control);
            EXPECT_TRUE(bar.rect().contains(control->geometry())) << "outside the bar: " << name.toStdString();
            EXPECT_TRUE(preview.rect().contains(QRect(control->mapTo(&preview, QPoint()), control->size())))
                << "cut off by the preview's edge: " << name.toStdString();
            const int least =
                control->minimumSizeHint().expandedTo(control->minimumSize()).boundedTo(control->maximumSize()).width();
            EXPECT_GE(control->width(), least) << "squeezed: " << name.toStdString();
        }
        // The page label and the page before and after at the least, with "Ganze Seite".
        EXPECT_GE(shown, 4);
        for (const QWidget *control : {static_cast<QWidget *>(bar.HLPageCount()), static_cast<QWidget *>(bar.FPAGEPRIOR()),
                                       static_cast<QWidget *>(bar.FPAGENEXT())})
            EXPECT_TRUE(control->isVisible()) << nameOf(control).toStdString();
        QToolButton &whole = *bar.FWHOLE();
        EXPECT_TRUE(whole.isVisible());
        EXPECT_EQ(whole.text(), QStringLiteral("Ganze Seite"));
        EXPECT_GE(whole.width(), whole.sizeHint().width()) << "\"Ganze Seite\" is not shown whole";
    }
}

// What the bar has no room for is still at hand in its "»" menu, and does what its button does.
TEST(PreviewPageBarOnX, WhatHasNoRoomIsInTheMoreMenu) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    // A child, as in the pane: a window would not go below its layout's least width.
    QWidget host;
    host.resize(1000, 40);
    explorer::TPreviewPageBar &bar = *new explorer::TPreviewPageBar(QStringLiteral("999"), &host);
    int asked = 0;
    QObject::connect(&bar, &explorer::TPreviewPageBar::pageAsked, &bar, [&](int page) { asked = page; });
    bar.resize(900, 30);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    bar.Update(12, 5, false, true);
    QTest::qWait(50);
    EXPECT_TRUE(bar.More()->isHidden()) << "all fit at 900 px";
    EXPECT_TRUE(bar.FPAGELAST()->isVisible());

    // One pixel short: the flip gives way first.
    bar.resize(bar.sizeHint().width() - 1, 30);
    QTest::qWait(50);
    ASSERT_TRUE(bar.More()->isVisible());
    EXPECT_TRUE(bar.FFLIP()->isHidden());
    EXPECT_TRUE(bar.FWHOLE()->isVisible());
    EXPECT_TRUE(bar.FPAGELAST()->isVisible());

    // Narrow: every control that gives way is in the menu, and does what its button does; "Ganze
    // Seite" goes last, rather than be squeezed.
    bar.resize(200, 30);
    QTest::qWait(50);
    EXPECT_TRUE(bar.FWHOLE()->isHidden());
    EXPECT_TRUE(bar.FPAGENEXT()->isVisible());
    for (QWidget *control : bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control->isVisible())
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << "squeezed: " << control->objectName().toStdString();
    emit bar.More()->menu()->aboutToShow();
    QStringList entries;
    for (QAction *action : bar.More()->menu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Drehen", "Tauschen", "Standardgröße (1:1)", "Seitenbilder (F12)",
                                    "Seiten untereinander (F11)", "Erste Seite", "Letzte Seite (12)", "Ganze Seite"}));
    const bool whole = bar.FWHOLE()->isChecked();
    bar.More()->menu()->actions()[7]->trigger();
    EXPECT_NE(bar.FWHOLE()->isChecked(), whole);
    bar.More()->menu()->actions()[6]->trigger();
    EXPECT_EQ(asked, explorer::TPreviewPageBar::kLastPage);
    bar.More()->menu()->actions()[5]->trigger();
    EXPECT_EQ(asked, 1);
    // The strip's entry is checked as its button is, and switches it.
    EXPECT_FALSE(bar.More()->menu()->actions()[3]->isChecked());
    bar.More()->menu()->actions()[3]->trigger();
    EXPECT_TRUE(bar.FSTRIP()->isChecked());
    emit bar.More()->menu()->aboutToShow();
    EXPECT_TRUE(bar.More()->menu()->actions()[3]->isChecked());

    // Wide again: every control back in the row.
    bar.resize(900, 30);
    QTest::qWait(50);
    EXPECT_TRUE(bar.More()->isHidden());
    EXPECT_TRUE(bar.FFLIP()->isVisible());
}
