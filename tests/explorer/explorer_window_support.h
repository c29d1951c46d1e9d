#pragma once

// What the in-process tests of Orvik's main window share: seams that keep the window away from
// the user's trash and any render server, and readers of what the window shows.
#include "explorer/doc_explorer.h"
#include "platform/qt/qstr.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <optional>

namespace testsupport {

// Dialogs from the test; deleted files take the permanent road (never the user's real trash);
// every page request finds no render server; previews are cached below cacheFolder.
inline explorer::TDocExplorerSeams QuietExplorerSeams(explorer::TFileCommandDialogs &dialogs,
                                                      const std::filesystem::path &cacheFolder) {
    explorer::TDocExplorerSeams seams;
    seams.Commands.dialogs = &dialogs;
    seams.Commands.download = [] {};
    seams.Commands.trashFile = [](const std::string &) { return std::optional<platform::TTrashedFile>(); };
    seams.Transport = [](const foundation::TStreamStorage &, int, int) {
        return std::optional<foundation::TStreamStorage>();
    };
    seams.PreviewCacheFolder = cacheFolder;
    seams.HyphenateInBackground = false;
    return seams;
}

// The file names of the list's rows, in order; the focused row stays.
inline QStringList ListedNames(explorer::TDocExplorer &window) {
    QStringList names;
    auto &ds = window.DataSet();
    const int recNo = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next())
        names << platform::toQString(ds.FieldByName("FILENAME").AsString());
    if (recNo > 0)
        ds.SetRecNo(recNo);
    return names;
}

// Answers every message box the window shows while it runs (a command's closing message), noting
// each one's text.
class MessageBoxAnswers {
public:
    MessageBoxAnswers() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible())
                    if (auto *label = box->findChild<ui::TSBHTM *>("MessageLabel")) {
                        Texts << label->GetHtmlText();
                        box->accept();
                    }
        });
        timer_.start(20);
    }
    QStringList Texts;

private:
    QTimer timer_;
};

template <typename T>
T *WindowChild(explorer::TDocExplorer &window, const char *name) {
    return window.findChild<T *>(QString::fromLatin1(name));
}

}  // namespace testsupport
