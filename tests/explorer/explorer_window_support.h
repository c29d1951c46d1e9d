#pragma once

// What the in-process tests of Orvik's main window share: seams that keep the window away from
// the user's trash and any render server, and readers of what the window shows.
#include "explorer/app/doc_explorer.h"
#include "explorer/app/folder_list.h"
#include "foundation/document_protocol.h"
#include "foundation/render_protocol.h"
#include "platform/qt/qstr.h"
#include "search/ui/search_box.h"
#include "support/test_support.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>

namespace testsupport {

// The window's command line as the host starts it: its title sixth, its root folder eleventh.
inline QStringList HostArgs(const QString &title, const QString &root) {
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? title : i == 10 ? QStringLiteral("0") : i == 11 ? root : "p" + QString::number(i));
    return args;
}

// Dialogs from the test; deleted files take the permanent road (never the user's real trash);
// every page request finds no render server; previews are cached below cacheFolder.
inline explorer::TDocExplorerSeams QuietExplorerSeams(explorer::TFileCommandDialogs &dialogs,
                                                      const std::filesystem::path &cacheFolder) {
    explorer::TDocExplorerSeams seams;
    seams.Commands.dialogs = &dialogs;
    seams.Commands.download = [] {};
    seams.Commands.trashFile = [](const std::string &) { return std::optional<platform::TTrashedFile>(); };
    seams.Transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) {
        return std::optional<foundation::TStreamStorage>();
    };
    seams.PreviewCacheFolder = cacheFolder;
    seams.HyphenateInBackground = false;
    return seams;
}

// The render server played by a test: every page a small white picture at once, no words, and
// no answer to any other ask.
inline explorer::TRenderTransport PagesServer() {
    return [](const foundation::TStreamStorage &values, int, int, std::stop_token) -> std::optional<foundation::TStreamStorage> {
        const foundation::RenderRequest request = foundation::RenderRequest::Read(values);
        if (!request.StartRender)
            return foundation::RenderPollReply(request.TempFileName);
        if (const auto doc = foundation::DocumentRequest::Read(values); doc && doc->kind != foundation::DocumentRequestKind::PageImage)
            return doc->kind == foundation::DocumentRequestKind::Words
                       ? foundation::DocumentAnswerReply(foundation::WritePageWords({}))
                       : foundation::TStreamStorage();
        QImage page(20, 30, QImage::Format_RGB32);
        page.fill(Qt::white);
        page.save(platform::toQString(request.TempFileName), "JPG");
        return foundation::TStreamStorage();
    };
}

// The file names of the list's rows, in order; the focused row stays.
inline QStringList ListedNames(explorer::TDocExplorer &window) {
    QStringList names;
    auto &ds = window.List().DataSet();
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

// Does what asks the search box (its SearchNow unless told: a key in its field) and waits for the
// results, which the index gives on the box's worker; false when they did not come within a minute.
inline bool WaitForSearch(search::TSearchBox &box, const std::function<void()> &ask = {}) {
    QSignalSpy shown(&box, &search::TSearchBox::resultsShown);
    if (ask)
        ask();
    else
        box.SearchNow();
    return !box.Searching() || shown.wait(60000);
}

template <typename T>
T *WindowChild(explorer::TDocExplorer &window, const char *name) {
    return window.findChild<T *>(QString::fromLatin1(name));
}

}  // namespace testsupport
