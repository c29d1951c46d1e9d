/*
 * Starts the explorer runtime with a factory that makes a blank 800×600 window, titled by the
 * caption argument.
 */
#include "explorer/explorer_main.h"
#include "explorer/instance_name.h"

#include <QWidget>

int main(int argc, char **argv) {
    return explorer::ExplorerMain(argc, argv, [](const QStringList &args) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(explorer::Param(args, explorer::ArgCaption));
        window->resize(800, 600);
        return window;
    });
}
