// The search field's results: each file's document date, kind and size, the count of files, the
// order by relevance or by date, and the user's joined senders asked for as one.
#include "explorer_window_support.h"
#include "facts/fact_corrections.h"
#include "search/index/sqlite_search_index.h"
#include "search/ui/search_box.h"
#include "search/ui/search_results.h"
#include "support/busy_database.h"
#include "support/test_support.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class SearchResults : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path db = dir / "data" / "index.sqlite";

    // Files whose text holds "Zähler", the best ranked first (the word more often on its page).
    void SetUp() override {
        fs::create_directories(dir / "docs");
        fs::create_directories(db.parent_path());
        ::chmod(db.parent_path().c_str(), 0700);
        search::TSQLiteSearchIndex index(db, search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        const struct {
            const char *name, *text, *date, *kind, *sender;
            std::size_t size;
        } files[] = {
            {"alt.txt", "Zähler Zähler Zähler Zähler", "2025-03-01", "Rechnung", "SWM", 1500},
            {"neu.txt", "Zähler Zähler Zählerstand", "2026-12-14", "Mahnung", "Stadtwerke München GmbH", 20},
            {"ohne.txt", "Zähler", "", "", "", 7},
        };
        for (const auto &f : files) {
            const fs::path file = dir / "docs" / f.name;
            testsupport::writeFile(file, std::string(f.size, 'x'));
            const std::string path = fs::canonical(file).string();
            index.PutFile({path, {1, 1}}, f.name, {{0, f.text}});
            facts::TDocumentFacts read;
            if (*f.date)
                read.date = facts::TFact{f.date, "", 0, std::nullopt, "", 0.9};
            if (*f.kind)
                read.kind = facts::TFact{f.kind, "", 0, std::nullopt, "", 0.9};
            if (*f.sender)
                read.sender = facts::TFact{f.sender, "", 0, std::nullopt, "", 0.9};
            index.PutFacts(path, read);
        }
        index.Commit();
    }
    QStringList rows(search::TSearchBox &box) {
        QStringList out;
        for (int i = 0; i < box.Results()->count(); ++i)
            out << box.Results()->item(i)->text().section(u' ', 0, 0);
        return out;
    }
};

TEST_F(SearchResults, DateKindSizeCountAndOrder) {
    search::TSearchBox box;
    box.SetIndexFile(db);
    box.SizeText = [](std::int64_t bytes) { return QStringLiteral("%1 B").arg(bytes); };
    box.Open();
    box.Field()->setText(QStringLiteral("zähler"));
    ASSERT_TRUE(testsupport::WaitForSearch(box));
    ASSERT_EQ(box.Hits().size(), 3u);
    EXPECT_EQ(box.Count()->text(), "3 Dateien");
    EXPECT_TRUE(box.Count()->isVisibleTo(&box));
    QStringList ranked;
    for (const search::TSearchHit &hit : search::TSQLiteSearchIndex(db, search::TSQLiteSearchIndex::TMode::Read)
                                             .SearchFiles(search::ParseQuery("zähler"), 10))
        ranked << QString::fromStdString(fs::path(hit.path).filename().string());
    EXPECT_EQ(rows(box), ranked) << "not in the index's rank";
    const auto rowOf = [&](const char *name) {
        for (int i = 0; i < box.Results()->count(); ++i)
            if (box.Results()->item(i)->text().startsWith(QString::fromUtf8(name)))
                return box.Results()->item(i)->text();
        return QString();
    };
    EXPECT_TRUE(rowOf("neu.txt").contains(QString::fromUtf8("14.12.2026  ·  Mahnung  ·  20 B\n"))) << rowOf("neu.txt").toStdString();
    EXPECT_TRUE(rowOf("alt.txt").contains(QString::fromUtf8("01.03.2025  ·  Rechnung  ·  1500 B\n"))) << rowOf("alt.txt").toStdString();
    EXPECT_TRUE(rowOf("ohne.txt").contains(QString::fromUtf8("  ·  7 B\n"))) << rowOf("ohne.txt").toStdString();

    // By date: the newest document first, the one without a date last; the hits follow the rows.
    box.Order()->setCurrentIndex(1);
    EXPECT_EQ(rows(box), (QStringList{"neu.txt", "alt.txt", "ohne.txt"}));
    EXPECT_EQ(fs::path(box.Hits()[0].path).filename(), "neu.txt");
    box.SetOrder(search::TResultOrder::Relevance);
    EXPECT_EQ(rows(box), ranked);

    // A sender the user joined to another is found by the other's name.
    box.Field()->setText(QStringLiteral("absender:swm"));
    ASSERT_TRUE(testsupport::WaitForSearch(box));
    EXPECT_EQ(rows(box), (QStringList{"alt.txt"}));
    {
        facts::TFactCorrections store(facts::CorrectionsFileBeside(db));
        store.JoinSenders({"Stadtwerke München GmbH", "SWM"}, "Stadtwerke München GmbH");
        store.Save();
    }
    ASSERT_TRUE(testsupport::WaitForSearch(box));
    EXPECT_EQ(rows(box), (QStringList{"neu.txt", "alt.txt"})) << "newest first, as facts alone list them";
    EXPECT_EQ(box.Count()->text(), "2 Dateien");
}

// The index is asked on the box's worker: while another program keeps the database busy the
// window's events go on (a call queued after the query runs before its results come), and the
// results come once the database is free.
TEST_F(SearchResults, ABusyIndexLeavesTheWindowAnswering) {
    search::TSearchBox box;
    box.SetIndexFile(db);
    box.Open();
    testsupport::BusyDatabase busy(db);
    QSignalSpy shown(&box, &search::TSearchBox::resultsShown);
    box.Field()->setText(QStringLiteral("zähler"));
    box.SearchNow();
    bool answered = false;
    QMetaObject::invokeMethod(&box, [&] { answered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    EXPECT_TRUE(shown.isEmpty()) << "results before the database was free";
    EXPECT_TRUE(box.Results()->isHidden()) << rows(box).join(u'|').toStdString();
    busy.Release();
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_EQ(box.Hits().size(), 3u) << rows(box).join(u'|').toStdString();
}

// A newer query stops the one running and only its results are shown; Enter pressed while it runs
// opens its first hit once they come.
TEST_F(SearchResults, TheNewestQueryWinsAndEnterWaitsForIt) {
    search::TSearchBox box;
    box.SetIndexFile(db);
    QStringList opened;
    box.OnOpenHit = [&](const QString &path, int) { opened << QFileInfo(path).fileName(); };
    box.Open();
    testsupport::BusyDatabase busy(db);
    QSignalSpy shown(&box, &search::TSearchBox::resultsShown);
    box.Field()->setText(QStringLiteral("zähler"));
    box.SearchNow();
    box.Field()->setText(QStringLiteral("zählerstand"));
    QTest::keyClick(box.Field(), Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    busy.Release();
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_EQ(shown.size(), 1) << "an older query's answer was shown";
    EXPECT_EQ(rows(box), (QStringList{"neu.txt"}));
    EXPECT_EQ(box.QueryText(), QStringLiteral("zählerstand"));
    EXPECT_EQ(opened, (QStringList{"neu.txt"}));
}

// Closed or destroyed while its query waits for a busy database: the closed box never shows that
// query's answer, and nothing is left behind (the sanitizers watch).
TEST_F(SearchResults, ClosingOrDestroyingTheBoxWithAQueryWaiting) {
    auto busy = std::make_unique<testsupport::BusyDatabase>(db);
    auto box = std::make_unique<search::TSearchBox>();
    box->SetIndexFile(db);
    box->Open();
    QSignalSpy shown(box.get(), &search::TSearchBox::resultsShown);
    box->Field()->setText(QStringLiteral("zähler"));
    box->SearchNow();
    box->Close();
    EXPECT_FALSE(box->Searching());
    box->Open();
    box->Field()->setText(QStringLiteral("zählerstand"));
    box->SearchNow();
    busy.reset();
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_EQ(shown.size(), 1) << "the closed query's answer was shown";
    EXPECT_EQ(rows(*box), (QStringList{"neu.txt"}));

    busy = std::make_unique<testsupport::BusyDatabase>(db);
    box->Field()->setText(QStringLiteral("zähler"));
    box->SearchNow();
    ASSERT_TRUE(box->Searching());
    box.reset();
}

TEST(SearchResultCount, Words) {
    EXPECT_EQ(search::ResultCountText(1, false), "1 Datei");
    EXPECT_EQ(search::ResultCountText(0, false), "0 Dateien");
    EXPECT_EQ(search::ResultCountText(50, true), "mehr als 50 Dateien");
}

}  // namespace
