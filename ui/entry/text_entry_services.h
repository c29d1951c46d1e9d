#pragma once

// What the edit context menus need of the text entry: copy and paste through file links and the
// symbol dialog. The program installs it once at start.

namespace ui {

void InstallTextEntryServices();

}  // namespace ui
