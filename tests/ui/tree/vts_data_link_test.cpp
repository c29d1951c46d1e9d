#include "tree_fixture.h"

#include "ui/tree/data_tree_model.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace ui;

using treetest::BoundTree;
using treetest::names;

TEST(VTSDataLink, RowsFollowTheRecords) {
    BoundTree t(names(5));
    EXPECT_FALSE(t.tree->model()->index(0, 0).data(Qt::ToolTipRole).isValid());  // nothing cut off
    EXPECT_EQ(t.tree->model()->rowCount(), 5);
    EXPECT_EQ(t.tree->currentIndex().row(), 0);
    EXPECT_EQ(t.tree->model()->index(2, 0).data().toString(), "Dokument 3.pdf3");
    // Appending reloads (the count changed) and focuses the dataset's record.
    t.ds.Append();
    t.ds.FieldByName("FILENAME").SetAsString("neu.pdf");
    t.ds.Post();
    EXPECT_EQ(t.tree->model()->rowCount(), 6);
    EXPECT_EQ(t.tree->currentIndex().row(), 5);
    t.ds.EmptyDataSet();
    EXPECT_EQ(t.tree->model()->rowCount(), 0);
    EXPECT_FALSE(t.tree->currentIndex().isValid());
}

TEST(VTSDataLink, ClicksAndKeysMoveRecNoWithOneAfterScroll) {
    BoundTree t(names(6));
    t.afterScroll = 0;
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, t.rowCenter(2));
    EXPECT_EQ(t.ds.RecNo(), 3);
    EXPECT_EQ(t.afterScroll, 1);
    QTest::keyClick(t.tree.get(), Qt::Key_Down);
    EXPECT_EQ(t.ds.RecNo(), 4);
    EXPECT_EQ(t.afterScroll, 2);
    std::vector<QString> seen;
    t.link->OnRecNoChanged = [&](const QString &text) { seen.push_back(text); };
    QTest::keyClick(t.tree.get(), Qt::Key_Up);
    EXPECT_EQ(seen, std::vector<QString>{"DataSet.RecNo=3"});
    // Painting moves the dataset with controls disabled: no AfterScroll, RecNo back in place.
    t.afterScroll = 0;
    t.tree->viewport()->repaint();
    EXPECT_EQ(t.ds.RecNo(), 3);
    EXPECT_EQ(t.afterScroll, 0);
}

TEST(VTSDataLink, DatasetMovesMoveTheFocusEvenToTheLastPaintedRow) {
    BoundTree t(names(6));
    t.tree->viewport()->repaint();  // paints rows 1..6; the last painted one is row 6
    t.ds.Locate("FILENAME", "Dokument 6.pdf", 0);
    EXPECT_EQ(t.tree->currentIndex().row(), 5);
    t.ds.First();
    EXPECT_EQ(t.tree->currentIndex().row(), 0);
    t.ds.MoveBy(2);
    EXPECT_EQ(t.tree->currentIndex().row(), 2);
}

TEST(VTSDataLink, WheelStepsOneRowPerNotch) {
    BoundTree t(names(10));
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), t.tree->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(t.tree->viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(t.ds.RecNo(), 2);
    // Touchpad steps add up to a notch.
    for (int i = 0; i < 5; ++i)
        wheel(-40);
    EXPECT_EQ(t.ds.RecNo(), 3);  // 200 of 240: one row, 80 kept
    wheel(-40);
    EXPECT_EQ(t.ds.RecNo(), 4);
    wheel(240);
    EXPECT_EQ(t.ds.RecNo(), 2);
}

TEST(VTSDataLink, TallRowsAreCapped) {
    BoundTree t(names(3));
    QString tall;
    for (int i = 0; i < 30; ++i)
        tall += "Zeile<br>";
    t.link->SetTemplate(tall + "[FILENAME]");
    t.link->Remeasure();
    EXPECT_EQ(t.link->MeasuredHeight(0), 150);
    // The hint of a cut row is its whole text without tags.
    EXPECT_TRUE(t.link->TextCut(0));
    EXPECT_TRUE(t.tree->model()->index(0, 0).data(Qt::ToolTipRole).toString().endsWith("ZeileDokument 1.pdf"));
    t.link->RowHeight = 60;
    EXPECT_EQ(t.link->MeasuredHeight(1), 60);
}

TEST(VTSDataLink, ResizesRemeasureAfterASecond) {
    BoundTree t(names(3));
    std::int64_t now = 1000;
    SetDataTreeClock([&] { return now; });
    t.link->MeasuredHeight(0);
    t.link->RemeasureRows(true);  // start clean
    const int measured = t.link->MeasuredHeight(0);
    t.link->SetTemplate("[FILENAME]<br>zwei<br>drei<br>vier");
    t.link->RemeasureRows(false);  // first resize: only the time is taken
    EXPECT_EQ(t.link->MeasuredHeight(0), measured);
    now += 999;
    t.link->RemeasureRows(false);
    EXPECT_EQ(t.link->MeasuredHeight(0), measured);
    now += 2;
    t.link->RemeasureRows(false);  // more than 999 ms since the first
    EXPECT_GT(t.link->MeasuredHeight(0), measured);
    SetDataTreeClock(nullptr);
}

TEST(VTSDataLink, SelectionInTreeOrderLeavesTheDatasetAlone) {
    BoundTree t(names(6));
    t.ds.SetRecNo(2);
    auto *selection = t.tree->selectionModel();
    for (int row : {4, 0, 2})
        selection->select(t.tree->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    t.afterScroll = 0;
    TSelectionList list;
    t.link->GetSelection(list, "FileName");
    ASSERT_EQ(list.Count(), 4);  // rows 0, 1 (current), 2, 4
    EXPECT_EQ(list.GetItem(0).Text, "Dokument 1.pdf");
    EXPECT_EQ(list.GetItem(3).Text, "Dokument 5.pdf");
    EXPECT_EQ(list.GetItem(3).RecNo, 5);
    EXPECT_EQ(list.GetItem(3).ID, 5);
    EXPECT_EQ(t.ds.RecNo(), 2);
    EXPECT_THROW(list.GetItem(4), platform::EListError);
    TSelectionList filtered;
    t.link->GetSelection(filtered, "[ID]: [FILENAME]",
                         [](foundation::TDataSet &ds) { return ds.FieldByName("ID").AsInteger() > 2; });
    ASSERT_EQ(filtered.Count(), 2);
    EXPECT_EQ(filtered.GetItem(0).Text, "3: Dokument 3.pdf");
}

TEST(VTSDataLink, PositionSurvivesADelete) {
    BoundTree t(names(8));
    t.ds.SetRecNo(6);
    t.link->SavePositionBeforeDelete();
    foundation::TDeleteList doomed;
    doomed.AddRecord(1);
    doomed.AddRecord(2);
    t.ds.DeleteRecords(doomed);
    t.link->RestorePositionAfterDelete();
    EXPECT_EQ(t.tree->model()->rowCount(), 6);
    EXPECT_EQ(t.ds.RecNo(), 4);
    EXPECT_EQ(t.tree->currentIndex().row(), 3);
    EXPECT_EQ(t.ds.FieldByName("FILENAME").AsString(), "Dokument 6.pdf");
}

TEST(VTSDataLink, EmptyDatasetReloadsToAnEmptyTree) {
    BoundTree t({});
    EXPECT_EQ(t.tree->model()->rowCount(), 0);
    t.link->Reload();
    EXPECT_FALSE(t.tree->currentIndex().isValid());
    TSelectionList list;
    t.link->GetSelection(list, "FILENAME");
    EXPECT_EQ(list.Count(), 0);
}

TEST(VTSDataLink, LinkGoesFirstTreeAfter) {
    auto t = std::make_unique<BoundTree>(names(2));
    t->link.reset();
    EXPECT_EQ(t->tree->model(), nullptr);
    EXPECT_TRUE(DataTreeLinks().empty());
    t->tree.reset();
}

namespace {

// Rows whose height the link knows (measured ones).
int measuredRows(const BoundTree &t) {
    int n = 0;
    for (int row = 0; row < t.tree->model()->rowCount(); ++row)
        n += t.tree->OnKnownRowHeight(row) > 0 ? 1 : 0;
    return n;
}

std::vector<int> selectedRows(const BoundTree &t) { return t.tree->SelectedRows(); }

std::vector<int> range(int first, int last) {
    std::vector<int> rows;
    for (int row = first; row <= last; ++row)
        rows.push_back(row);
    return rows;
}

}  // namespace

// A long list moves to and selects its far rows exactly, measuring only the rows it shows.
TEST(VTSDataLinkLongList, FarMovesMeasureOnlyTheRowsInView) {
    constexpr int kRows = 3000;
    BoundTree t(names(kRows));
    const int shown = measuredRows(t);
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 100);

    t.tree->selectAll();
    EXPECT_EQ(selectedRows(t).size(), std::size_t{kRows});
    EXPECT_LT(measuredRows(t), 100);

    // End, then Shift+Home: the range runs from the last row back to the first.
    t.afterScroll = 0;
    QTest::keyClick(t.tree.get(), Qt::Key_End);
    EXPECT_EQ(t.ds.RecNo(), kRows);
    EXPECT_EQ(t.afterScroll, 1);
    EXPECT_EQ(selectedRows(t), std::vector<int>{kRows - 1});
    QTest::keyClick(t.tree.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(t.ds.RecNo(), 1);
    EXPECT_EQ(selectedRows(t), range(0, kRows - 1));
    EXPECT_LT(measuredRows(t), 200);
}

TEST(VTSDataLinkLongList, ClicksAfterAScrollBarJumpHitTheirRows) {
    constexpr int kRows = 3000;
    BoundTree t(names(kRows));
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, t.rowCenter(1));
    EXPECT_EQ(t.ds.RecNo(), 2);
    t.tree->verticalScrollBar()->setValue(kRows / 2);
    t.tree->viewport()->repaint();
    t.afterScroll = 0;
    // A plain click takes the row under the pointer.
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, t.rowCenter(kRows / 2 + 2));
    EXPECT_EQ(t.ds.RecNo(), kRows / 2 + 3);
    EXPECT_EQ(t.afterScroll, 1);
    EXPECT_EQ(selectedRows(t), std::vector<int>{kRows / 2 + 2});
    // Shift+click after another jump: from the clicked row to this one.
    t.tree->verticalScrollBar()->setValue(10);
    t.tree->viewport()->repaint();
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, Qt::ShiftModifier, t.rowCenter(12));
    EXPECT_EQ(selectedRows(t), range(12, kRows / 2 + 2));
    EXPECT_EQ(t.ds.RecNo(), 13);
    EXPECT_LT(measuredRows(t), 200);
}

// Far rows lie outside the view, each where the point of its place finds it again.
TEST(VTSDataLinkLongList, FarRowsAndTheirPlacesAgree) {
    BoundTree t(names(500));
    t.tree->verticalScrollBar()->setValue(250);
    t.tree->viewport()->repaint();
    const int viewHeight = t.tree->viewport()->height();
    for (int row : {0, 1, 120, 249, 251, 260, 400, 499}) {
        const QModelIndex index = t.tree->model()->index(row, 0);
        const QRect rect = t.tree->visualRect(index);
        if (row < 250) {
            EXPECT_LT(rect.bottom(), 0) << row;
        } else if (row >= 260) {
            EXPECT_GE(rect.top(), viewHeight) << row;
        }
        EXPECT_EQ(t.tree->indexAt(rect.center()), index) << row;
    }
    EXPECT_FALSE(t.tree->indexAt(QPoint(5, -1000000)).isValid());
    EXPECT_FALSE(t.tree->indexAt(QPoint(5, 1000000)).isValid());
}

TEST(VTSDataLink, TextAndLinksUnderThePointer) {
    BoundTree t(names(4));
    t.link->SetTemplate("<a href=\"doc[ID]\">[FILENAME]</a>");
    t.link->Remeasure();
    t.tree->viewport()->repaint();
    t.ds.SetRecNo(4);
    const QRect row2 = t.tree->visualRect(t.tree->model()->index(1, 0));
    QString text;
    t.link->GetFieldTextAt(row2.left() + 5, row2.center().y(), text, "FILENAME");
    EXPECT_EQ(text, "Dokument 2.pdf");
    t.link->GetFieldTextAt(row2.left() + 5, row2.center().y(), text, "[ID]/[FILENAME]");
    EXPECT_EQ(text, "2/Dokument 2.pdf");
    QString href;
    EXPECT_TRUE(t.link->AnchorAt(row2.left() + 8, row2.center().y(), href));
    EXPECT_EQ(href, "doc2");
    EXPECT_EQ(t.tree->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Below the last row: no text, no link, the plain cursor.
    const QPoint below(5, t.tree->visualRect(t.tree->model()->index(3, 0)).bottom() + 20);
    t.link->GetFieldTextAt(below.x(), below.y(), text, "FILENAME");
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(t.link->AnchorAt(below.x(), below.y(), href));
    EXPECT_TRUE(href.isEmpty());
    EXPECT_EQ(t.tree->viewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(t.ds.RecNo(), 4);
}

TEST(VTSDataLink, WalksOverSelectedAndAllRecords) {
    BoundTree t(names(5));
    t.ds.SetRecNo(3);
    t.tree->selectionModel()->select(QItemSelection(t.tree->model()->index(3, 0), t.tree->model()->index(4, 0)),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::vector<int> seen;
    t.link->ForEachSelected([&](foundation::TDataSet &ds) { seen.push_back(ds.RecNo()); });
    EXPECT_EQ(seen, (std::vector<int>{4, 5}));

    foundation::TVirtualDataSet copy;
    treetest::openFileList(copy, {});
    t.link->CopySelectedTo(copy);
    ASSERT_EQ(copy.RecordCount(), 2);
    std::vector<std::string> copied;
    for (copy.First(); !copy.Eof(); copy.Next())
        copied.push_back(std::to_string(copy.FieldByName("ID").AsInteger()) + " " + copy.FieldByName("FILENAME").AsString());
    std::sort(copied.begin(), copied.end());  // each row is inserted at the copy's current record
    EXPECT_EQ(copied, (std::vector<std::string>{"4 Dokument 4.pdf", "5 Dokument 5.pdf"}));

    TSelectionList all;
    t.link->GetAllRecords(all, "FILENAME");
    ASSERT_EQ(all.Count(), 5);
    EXPECT_EQ(all.GetItem(4).Text, "Dokument 5.pdf");
    EXPECT_EQ(all.GetItem(4).RecNo, 5);
    EXPECT_EQ(all.GetItem(4).Node, -1);
    EXPECT_EQ(t.ds.RecNo(), 3);
}

// The owner's cell events: extra pixels above the text, and painting before and after the
// selection background, each with the dataset on the row and no AfterScroll.
TEST(VTSDataLink, ExtraHeightAndCellPaintEvents) {
    BoundTree t(names(3));
    t.link->Remeasure();
    t.tree->viewport()->repaint();
    const int plain = t.link->MeasuredHeight(1);
    t.link->OnGetExtraHeight = [](foundation::TDataSet &ds, TCanvas &) {
        return ds.FieldByName("ID").AsInteger() == 2 ? 20 : 0;
    };
    t.link->Remeasure();
    EXPECT_EQ(t.link->MeasuredHeight(1), plain + 20);
    EXPECT_EQ(t.link->MeasuredHeight(0), plain);

    std::vector<std::pair<int, bool>> painted;  // ID, after background
    t.link->OnPaintCell = [&](TVirtualStringTree &, foundation::TDataSet &ds, int, bool after, const QRect &, int row,
                              QPainter &) {
        EXPECT_EQ(ds.RecNo(), row + 1);
        painted.emplace_back(ds.FieldByName("ID").AsInteger(), after);
    };
    t.afterScroll = 0;
    t.tree->viewport()->repaint();
    EXPECT_EQ(t.ds.RecNo(), 1);
    EXPECT_EQ(t.afterScroll, 0);
    // Row 1 is the selected one: its event runs twice.
    EXPECT_EQ(std::count(painted.begin(), painted.end(), std::make_pair(1, true)), 1);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), std::make_pair(1, false)), 1);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), std::make_pair(2, true)), 0);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), std::make_pair(2, false)), 1);
}

// A window resized by hand: once the resizing pauses the rows are measured again.
TEST(VTSDataLink, RowsRemeasuredWhenAWindowResizeSettles) {
    BoundTree t(names(3));
    t.tree->viewport()->repaint();
    const int before = t.link->MeasuredHeight(0);
    t.link->SetTemplate("[FILENAME]<br>zwei<br>drei<br>vier<br>fünf");
    EXPECT_EQ(t.link->MeasuredHeight(0), before);  // heights stay until something re-measures
    t.tree->resize(420, 320);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.link->MeasuredHeight(0) > before; }, 10000));
    // A window shown elsewhere re-measures at once.
    t.link->SetTemplate("[FILENAME]");
    QWidget other;
    other.show();
    EXPECT_LT(t.link->MeasuredHeight(0), before + 1);
}

// Typed letters find the row whose name starts with them, from the current row on.
TEST(VTSDataLink, IncrementalSearchWithTheOwnersCompare) {
    BoundTree t({"Angebot.pdf", "Brief.pdf", "Bericht.pdf", "Akte.pdf"});
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1000000);  // letters of one test always add up
    std::vector<int> asked;
    t.tree->OnIncrementalSearch = [&](int row, const QString &text) {
        asked.push_back(row);
        const QString name = t.tree->model()->index(row, 0).data().toString();
        return name.startsWith(text, Qt::CaseInsensitive) ? 0 : 1;
    };
    t.afterScroll = 0;
    QTest::keyClicks(t.tree.get(), "be");
    EXPECT_EQ(t.ds.RecNo(), 3);
    EXPECT_EQ(t.afterScroll, 2);  // "b" found Brief, "be" Bericht
    // A new search starts at the current row and wraps round the end.
    t.tree->keyboardSearch(QString());
    QTest::keyClicks(t.tree.get(), "a");
    EXPECT_EQ(t.ds.RecNo(), 4);
    t.tree->keyboardSearch(QString());
    asked.clear();
    QTest::keyClicks(t.tree.get(), "x");
    EXPECT_EQ(t.ds.RecNo(), 4);  // no match: the current row stays
    EXPECT_EQ(asked, (std::vector<int>{3, 0, 1, 2}));
    QApplication::setKeyboardInputInterval(interval);
}

// A reload lays the rows out while the link is busy; they still end up at their own heights,
// not at the cap, without the owner laying them out again.
TEST(VTSDataLink, AReloadLeavesEachRowAtItsOwnHeight) {
    BoundTree t(names(4));
    t.ds.Append();
    t.ds.FieldByName("FILENAME").SetAsString("neu.pdf");
    t.ds.Post();  // the count changed: the link reloads
    t.link->Reload();
    for (int row = 0; row < 5; ++row) {
        const int height = t.tree->visualRect(t.tree->model()->index(row, 0)).height();
        EXPECT_EQ(height, t.link->MeasuredHeight(row)) << row;
        EXPECT_LT(height, 150) << row;
    }
}

// Reading walks (the selection, the text under the pointer, a row's hint) move the dataset and
// put it back; every change event they cause comes while the link is busy, so an owner that
// ignores those sees none.
TEST(VTSDataLink, ReadingWalksReportTheirMovesWhileBusy) {
    BoundTree t(names(5));
    t.link->SetTemplate(QString("Zeile<br>").repeated(30) + "[FILENAME]");  // rows cut: hints
    t.link->Remeasure();
    t.ds.SetRecNo(2);
    t.tree->selectionModel()->select(QItemSelection(t.tree->model()->index(3, 0), t.tree->model()->index(4, 0)),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    int idleChanges = 0, busyChanges = 0;
    const auto count = [&] { ++(t.link->LockState == 0 ? idleChanges : busyChanges); };
    t.source.OnDataChange = [&](foundation::TDataSource &, foundation::TField *) { count(); };
    t.ds.AfterScroll = [&](foundation::TDataSet &) { count(); };

    TSelectionList list;
    t.link->GetSelection(list, "FILENAME");
    EXPECT_EQ(list.Count(), 3);
    foundation::TVirtualDataSet copy;
    treetest::openFileList(copy, {});
    t.link->CopySelectedTo(copy);
    QString text;
    const QRect row4 = t.tree->visualRect(t.tree->model()->index(3, 0));
    t.link->GetFieldTextAt(row4.left() + 5, row4.top() + 5, text, "FILENAME");
    EXPECT_EQ(text, "Dokument 4.pdf");
    EXPECT_TRUE(t.tree->model()->index(4, 0).data(Qt::ToolTipRole).toString().endsWith("Dokument 5.pdf"));

    EXPECT_EQ(idleChanges, 0);
    EXPECT_GT(busyChanges, 0);
    EXPECT_EQ(t.link->LockState, 0);
    EXPECT_EQ(t.ds.RecNo(), 2);
    // A move of the user's own is seen as one.
    t.ds.SetRecNo(4);
    EXPECT_GT(idleChanges, 0);
}
