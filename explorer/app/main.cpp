#include "explorer/all_documents/view_all.h"
#include "explorer/all_documents/view_orders.h"
#include "explorer/app/doc_explorer.h"
#include "explorer/app/paths_menu.h"
#include "explorer/app/explorer_main.h"
#include "explorer/app/grid_finder.h"
#include "explorer/app/orvik_usage.h"
#include "ocr/recognizer.h"
#include "platform/large_block.h"
#include "ui/blend_wait.h"
#include "ui/entry/text_entry_services.h"
#include "ui/look_and_feel.h"
#include "ui/menus/menu_html.h"
#include "ui/message_box.h"

#include <cstdio>

int main(int argc, char **argv) {
    // The help alone is printed before anything starts: no window, no render server.
    if (explorer::AsksForHelp(argc, argv)) {
        std::fputs(explorer::OrvikUsage().c_str(), stdout);
        return 0;
    }
    // The scan road recognises pages on worker threads: Tesseract's own threads stay at one.
    ocr::RestartWithOneOpenMPThread(argv);
    platform::ReturnLargeBlocksOnFree();
    // Before any thread starts: each heap keeps what its threads freed (the document service's
    // workers, the thumbnail maker), and two serve a window's threads as fast.
    platform::LimitHeapArenas(2);
    return explorer::ExplorerMain(argc, argv, [](const QStringList &args) {
        ui::RegisterMenuHtml();
        ui::InstallLookAndFeel();
        ui::InstallMessageBoxForExceptions();
        ui::InstallTextEntryServices();
        explorer::RegisterGridFinder();
        explorer::TPathsMenu::SetViewOpeners(
            [](QWidget *owner, const QList<explorer::TDocumentFolder> &folders) { explorer::ShowViewAll(owner, folders); },
            [](QWidget *owner, const QStringList &orderIds, const QString &listFile) {
                explorer::ShowViewOrders(owner, orderIds, listFile);
            });
        // ORVIK_INDEXER names another indexer program, or with an empty value none (tests).
        explorer::TDocExplorerSeams seams;
        seams.Indexing = !(qEnvironmentVariableIsSet("ORVIK_INDEXER") && qgetenv("ORVIK_INDEXER").isEmpty());
        seams.IndexProgram = qEnvironmentVariable("ORVIK_INDEXER");
        auto window = std::make_unique<explorer::TDocExplorer>(args, std::move(seams));
        ui::SetMainForm(window.get());
        return window;
    });
}
