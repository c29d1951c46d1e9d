#pragma once

#include "explorer/preview/preview_pane_options.h"

#include <QString>

#include <functional>
#include <string>

class QTimer;
class QWidget;

// What every view of the preview pane is given besides its own widgets: the document it observes,
// the client that brings page images, the host's row and options, and the few services of the
// pane a view calls on (a page shown, a status text).
namespace explorer {

class TPreviewDocument;
class TThreadedFilePreview;

struct TPreviewContext {
    TPreviewDocument &document;
    TThreadedFilePreview &pages;
    // The passwords kept for encrypted PDFs.
    TPdfPasswords &passwords;
    const TPreviewPaneOptions &options;
    // The pane itself: the parent of the dialogs the views ask with, and the room they share.
    QWidget &pane;
    // The timer that follows the focused row; it waits while a page is being asked for.
    QTimer &timer;
    std::function<TPreviewRow()> currentRow;
    // The file the pane shows (empty while none).
    std::function<QString()> shownPath;
    // The password kept for the file of the focused row; empty when none.
    std::function<std::string()> password;
    // The host's status label.
    std::function<void(const QString &html)> status;
    // The pane's ShowPage: a file changed on disk is read anew first, the continuous pages scroll.
    std::function<void(int page)> showPage;
    // Asks for the single page as it is, without looking at the file first.
    std::function<void(int page)> requestPage;
    // The page bar as the document's pages and the page shown are.
    std::function<void()> updatePageButtons;
    // A preview of its own of the file at path, read-only and without a row to follow, in parent
    // (the signed version's window).
    std::function<QWidget *(const QString &path, QWidget *parent)> makePreview;
};

}  // namespace explorer
