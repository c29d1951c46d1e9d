/*
 * Turns order IDs into orders-view rows. It loads the host's list file into the process-wide order
 * cache and maps each ID to its PDF path. The paths are made absolute and sorted without regard to
 * case, then split into file name and folder. A scope guard empties the cache on every exit,
 * including an exception.
 */
#include "explorer/view_orders.h"

#include "explorer/orvik_common.h"
#include "explorer/pdf_file_name_cache.h"
#include "platform/qt/qstr.h"

#include <QDir>
#include <QFileInfo>

namespace explorer {

namespace {

// Empties the process's order cache when the rows are made, also after a failure.
struct CacheClearer {
    ~CacheClearer() { PDFFileNameCache().Clear(); }
};

}  // namespace

std::vector<TOrderRow> OrderRows(const QStringList &orderIds, const QString &listFile)
{
    // Declared before the load, so the cache is cleared even if loading or a lookup throws.
    CacheClearer clearer;
    TPDFFileNameCache &cache = PDFFileNameCache();
    cache.LoadFromFile(platform::toStdString(listFile));
    QStringList paths;
    for (const QString &text : orderIds) {
        bool ok = false;
        int id = text.trimmed().toInt(&ok);
        // Text that is not a number is looked up as order 0.
        if (!ok) id = 0;
        std::string path;
        cache.FileNameOf(id, path);
        if (!path.empty()) paths << QFileInfo(platform::toQString(path)).absoluteFilePath();
    }
    SortStringsCI(0, static_cast<int>(paths.size()) - 1, paths);
    std::vector<TOrderRow> rows;
    rows.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.fileName().isEmpty()) continue;  // a folder names no order's PDF
        QString folder = info.path();
        // "/data/x.pdf" has the folder "/data", which becomes "/data/"; "/x.pdf" already has "/".
        if (!folder.endsWith(u'/')) folder += u'/';
        rows.push_back({info.fileName(), folder});
    }
    return rows;
}

QString NoDataExplanation()
{
    return QStringLiteral(
        "<b>Wenn diese Liste leer ist, kann das mehrere Gründe haben:<br></b>1. In Larkspan ist unter "
        "<b>\"Automatische Aktionen\"</b> die automatische PDF-Erstellung nicht aktiv.<br>2. Die PDF-Dateien "
        "wurden mit einer älteren Version von Larkspan erstellt. In diesem Fall sollten Sie einmal den "
        "<b>Wiederholdruck</b> anstossen, und dabei <b>nur PDF</b> und <b>kein neuer Status</b> festlegen.<br>3. "
        "Bei \"Wiederkehrenden Aufträgen\" muss \"PDF-Datei erstellen\" aktiviert sein.");
}

}  // namespace explorer
