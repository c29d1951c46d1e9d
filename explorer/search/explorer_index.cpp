#include "explorer/search/explorer_index.h"

#include "explorer/base/helper_programs.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/index/hit_output.h"
#include "search/index/index_location.h"
#include "search/index/sqlite_search_index.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <filesystem>
#include <utility>

namespace explorer {

namespace {

// The index's settings: off, and the folders left out (tab-separated: a path holds no tab here).
const char *const kIndexOffKey = "OrvikSearch.Off";
const char *const kIndexLeftOutKey = "OrvikSearch.LeftOut";

QString grouped(qint64 count) {
    return QString::fromStdString(search::GroupedNumber(static_cast<std::size_t>(count)));
}

}  // namespace

TExplorerIndex::TExplorerIndex(Host host, Options options) : host_(std::move(host)), options_(std::move(options)) {
    if (!options_.indexFile.isEmpty())
        reasons_.SetIndexFile(platform::toStdString(options_.indexFile));
    QObject::connect(&indexer_, &search::TIndexProcess::progress, &indexer_, [this](qint64 done, qint64 total) {
        if (done >= total) {
            reasons_.Forget();
            if (host_.caughtUp)
                host_.caughtUp();
        }
        setStatus(done < total ? (total == 1 ? QStringLiteral("Index: %1 von %2 Datei") : QStringLiteral("Index: %1 von %2 Dateien"))
                                     .arg(grouped(done), grouped(total))
                               : QString());
    });
    QObject::connect(&indexer_, &search::TIndexProcess::message, &indexer_, [this](const QString &text) { setStatus(text); });
}

TExplorerIndex::~TExplorerIndex() {
    // The indexer reports while it stops; by then the window it would tell is going.
    indexer_.disconnect();
    indexer_.Stop();
}

void TExplorerIndex::setStatus(const QString &text) {
    status_ = text;
    if (host_.statusChanged)
        host_.statusChanged();
}

void TExplorerIndex::AddSettings(QMenu &menu) {
    QAction *off = menu.addAction(QStringLiteral("Indexierung aus"));
    off->setCheckable(true);
    off->setChecked(foundation::ReadUserModeBool(kIndexOffKey, false));
    QObject::connect(off, &QAction::toggled, &menu, [this](bool on) { SetOff(on); });
    QObject::connect(menu.addAction(QStringLiteral("Aktuellen Ordner auslassen oder wieder aufnehmen")),
                     &QAction::triggered, &menu, [this] { ToggleLeaveOutCurrentFolder(); });
    QObject::connect(menu.addAction(QStringLiteral("Index löschen")), &QAction::triggered, &menu, [this] { Delete(); });
}

QStringList TExplorerIndex::leftOutFolders() const {
    return platform::toQString(foundation::ReadUserModeString(kIndexLeftOutKey, "")).split(u'\t', Qt::SkipEmptyParts);
}

void TExplorerIndex::Start() {
    indexer_.Stop();
    if (!options_.indexing || foundation::ReadUserModeBool(kIndexOffKey, false)) {
        setStatus(QString());
        return;
    }
    const QString program = FindHelperProgram(THelperProgram::Indexer, options_.program);
    if (program.isEmpty()) {
        setStatus(QStringLiteral("Index aus: ") + MissingProgramMessage(THelperProgram::Indexer, options_.program));
        return;
    }
    indexer_.Start(program, host_.indexedFolders(), leftOutFolders(), options_.indexFile);
}

void TExplorerIndex::SetOff(bool off) {
    foundation::WriteUserModeBool(kIndexOffKey, off);
    Start();
}

void TExplorerIndex::ToggleLeaveOutCurrentFolder() {
    const QString folder = QFileInfo(host_.currentFolder()).canonicalFilePath();
    if (folder.isEmpty())
        return;
    QStringList leftOut = leftOutFolders();
    if (!leftOut.removeAll(folder))
        leftOut << folder;
    foundation::WriteUserModeString(kIndexLeftOutKey, platform::toStdString(leftOut.join(u'\t')));
    Start();
}

void TExplorerIndex::Delete() {
    indexer_.Stop();
    if (host_.deleting)
        host_.deleting();
    search::TSQLiteSearchIndex::Delete(options_.indexFile.isEmpty()
                                           ? search::DefaultIndexFile()
                                           : std::filesystem::path(platform::toStdString(options_.indexFile)));
    Start();
}

}  // namespace explorer
