#pragma once

#include "explorer/search/index_reasons.h"
#include "search/ui/index_process.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;

namespace explorer {

// The full-text index as the main window runs it: orvik-search over the document folders in a
// process of its own, its progress in words for the status line, the index's settings (off, the
// folders left out, the index deleted and built again) and why a file gave no text.
class TExplorerIndex {
public:
    struct Host {
        std::function<QStringList()> indexedFolders;  // the document folders
        std::function<QString()> currentFolder;
        std::function<void()> statusChanged;  // Status() or the reasons changed
        std::function<void()> deleting;      // before the index is deleted (the search closes)
        std::function<void()> caughtUp;      // the indexer has read every change it saw
    };
    struct Options {
        bool indexing = false;  // off: no indexer runs (tests of other things)
        QString program;        // empty: orvik-search beside Orvik, else on PATH
        QString indexFile;      // empty: the default place
    };

    TExplorerIndex(Host host, Options options);
    ~TExplorerIndex();

    // The indexer (again) as the settings say: stopped when off, else started over the folders.
    void Start();
    void SetOff(bool off);
    // The current folder left out of the index, or taken in again.
    void ToggleLeaveOutCurrentFolder();
    // Deletes the index and builds it again.
    void Delete();
    // The settings' entries in the search field's menu.
    void AddSettings(QMenu &menu);

    // The status line's words on the index ("Index: 1 234 von 5 000 Dateien"; empty when done).
    const QString &Status() const { return status_; }
    // Why the index holds no text of the file; None when it has it or does not know.
    search::TFileFault ReasonOf(const QString &path) { return reasons_.ReasonOf(path); }
    // The folder's files are read again (the list was read anew).
    void ForgetReasons() { reasons_.Forget(); }

private:
    QStringList leftOutFolders() const;
    void setStatus(const QString &text);

    Host host_;
    Options options_;
    search::TIndexProcess indexer_;
    QString status_;
    TIndexReasons reasons_;
};

}  // namespace explorer
