#pragma once

#include "platform/serial_worker.h"

#include <QObject>
#include <QString>

namespace explorer {

class TExplorerWindow;
struct TDocExplorerSeams;

// The list menu's commands on the focused document beside the file commands: "Text erkennen" for
// a PDF (orvik-ocr in its own process; "Speichern unter" into a copy when the file may not
// change) and "Als PDF speichern" for an XML e-invoice, made on a worker.
class TListMenuCommands : public QObject {
public:
    TListMenuCommands(TExplorerWindow &window, const TDocExplorerSeams &seams);

    // The menu's items shown as the focused row allows, before it pops up.
    void Prepare();
    // "Text erkennen" for the focused PDF file.
    void Recognise();
    // "Speichern unter" after "Text erkennen" was refused on path: the text layer into a copy.
    void RecogniseIntoCopy(const QString &path, const QString &program);
    // "Als PDF speichern" for the focused XML e-invoice; the new file is focused when written.
    void SaveInvoicePdf();

private:
    TExplorerWindow &window_;
    const TDocExplorerSeams &seams_;
    platform::TSerialWorker invoicePdfWorker_;  // last: it stops before the rest goes
};

}  // namespace explorer
