#pragma once

// Qt's own dialogs and buttons (print dialog, standard buttons, context menus of edits) speak the
// program's language, German, whatever the desktop's language is.

#include <QTranslator>

#include <memory>

namespace ui {

// Loads Qt's German catalogues from Qt's translations folder and installs them in the
// application; they stay while the returned translator lives. Null when they are not installed
// (Qt then speaks English).
std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace ui
