// A form filled in Orvik's preview on a real X server, with the real render server: a text field
// and a check box changed, saved, the window closed and opened again on the file: the values are
// there, read back from the file.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/explorer_window_support.h"
#include "explorer/list/folder_list_model.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_form.h"
#include "explorer/preview/preview_form_layer.h"
#include "explorer/preview/preview_pane.h"
#include "pelmora_process.h"
#include "platform/qt/qstr.h"
#include "support/form_fixture.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/circular_progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

using xvfbtest::waitFor;

class FormOnX : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        testsupport::writeFile(file, original);
        ASSERT_TRUE(xvfbtest::startPelmora(pelmora));
    }
    void TearDown() override
    {
        window.reset();
        if (pelmora.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pelmora.processId()), SIGTERM);
            pelmora.waitForFinished(20000);
        }
    }
    // Orvik's window on the folder, the form's file shown with its editors.
    void open()
    {
        QStringList args{"orvik"};
        for (int i = 1; i <= 11; ++i)
            args << (i == 6 ? QStringLiteral("Viewer") : i == 10 ? QStringLiteral("0") : i == 11 ? platform::toQString(dir / "docs") : "p" + QString::number(i));
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        window = std::make_unique<explorer::TDocExplorer>(args, std::move(seams));
        window->resize(1200, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->Search().OpenHit(platform::toQString(file), 0));
        pane = window->Pane();
        ASSERT_TRUE(waitFor([&] { return pane->PageView()->PageShown() && pane->PageView()->Spinner()->isHidden(); }));
        // Name, Zustimmung, the two radio buttons, Land, Ort, Farben, Bemerkung.
        ASSERT_TRUE(waitFor([&] { return pane->FormLayer()->Form()->Editors().size() == 8; })) << pane->FormLayer()->Form()->Editors().size();
    }
    template <typename T>
    T *editor(int index)
    {
        auto *widget = qobject_cast<T *>(pane->FormLayer()->Form()->Editors()[static_cast<std::size_t>(index)]);
        EXPECT_NE(widget, nullptr) << index;
        return widget;
    }

    testsupport::WindowTestFolders dir;
    const fs::path file = dir / "docs" / "antrag.pdf";
    const std::string original = testsupport::formPdf();
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
    explorer::TPreviewPane *pane = nullptr;
};

TEST_F(FormOnX, ATextFieldAndACheckBoxSavedAreThereWhenTheFileIsOpenedAgain)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_TRUE(pane->FormLayer()->Form()->Note()->text().contains(QString::fromUtf8(explorer::kComputedFieldsNote)));
    EXPECT_FALSE(pane->FormLayer()->Form()->SaveButton()->isEnabled());
    QLineEdit *name = editor<QLineEdit>(0);
    QCheckBox *agree = editor<QCheckBox>(1);
    ASSERT_TRUE(name && agree);
    EXPECT_EQ(name->text(), QStringLiteral("alt"));
    EXPECT_FALSE(agree->isChecked());
    // The field's place on the page: a wide, low box left of the check box's column.
    EXPECT_GT(name->width(), 5 * name->height());
    EXPECT_LT(std::abs(name->x() - agree->x()), name->height());

    name->setFocus();
    ASSERT_TRUE(waitFor([&] { return name->hasFocus(); }, 10));
    name->selectAll();
    // Typed as keys; QTest types ASCII alone, so the umlaut comes as the key event a layout gives.
    QTest::keyClicks(name, QStringLiteral("Erika M"));
    QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ü"));
    QApplication::sendEvent(name, &umlaut);
    QTest::keyClicks(name, QStringLiteral("ller"));
    // Tab goes on in the file's order: the check box, which the space bar ticks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return agree->hasFocus(); }, 10));
    QTest::keyClick(agree, Qt::Key_Space);
    EXPECT_TRUE(agree->isChecked());
    EXPECT_TRUE(pane->FormLayer()->Form()->Modified());
    ASSERT_TRUE(pane->FormLayer()->Form()->SaveButton()->isEnabled());
    // The list shows the file's size, which the save changes.
    window->Views().SetView(explorer::TListView::Details);
    const auto sizeCell = [&] {
        const int row = static_cast<int>(testsupport::ListedNames(*window).indexOf(QStringLiteral("antrag.pdf")));
        return window->Views().Model()->index(row, explorer::TFolderListModel::SizeColumn).data().toString();
    };
    const QString sizeBefore = sizeCell();
    QTest::mouseClick(pane->FormLayer()->Form()->SaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return testsupport::readFile(file).size() > original.size(); }));
    EXPECT_TRUE(testsupport::readFile(file).starts_with(original));
    // The form says so, also once the file was read anew with its form, and for a while only.
    EXPECT_TRUE(waitFor([&] { return pane->FormLayer()->Form()->Note()->text().contains(QStringLiteral("Gespeichert.")); }, 10));
    EXPECT_TRUE(waitFor([&] { return pane->FormLayer()->Form()->Editors().size() == 8 && !pane->FormLayer()->Form()->Modified(); }, 20));
    EXPECT_TRUE(pane->FormLayer()->Form()->Note()->text().contains(QStringLiteral("Gespeichert."))) << "gone with the file read anew";
    // The row's size and time follow the save.
    EXPECT_EQ(sizeCell(), explorer::FormatFileSize(static_cast<std::int64_t>(fs::file_size(file))));
    if (explorer::FormatFileSize(static_cast<std::int64_t>(original.size())) != sizeCell())
        EXPECT_NE(sizeCell(), sizeBefore);
    EXPECT_TRUE(waitFor([&] { return !pane->FormLayer()->Form()->Note()->text().contains(QStringLiteral("Gespeichert.")); }, 30))
        << "the notice stays";

    window.reset();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(editor<QLineEdit>(0)->text(), QStringLiteral("Erika Müller"));
    EXPECT_TRUE(editor<QCheckBox>(1)->isChecked());
    EXPECT_FALSE(pane->FormLayer()->Form()->Modified());
}

}  // namespace
