#pragma once

// The explorer's shell operations that UI controls call (the HTML label opening its links). The UI
// layer cannot depend on the explorer, so the explorer installs its implementation at start and
// tests install a recording fake. Without one installed, every call does nothing and answers false.

#include <QString>

namespace ui {

class ShellServices {
public:
    virtual ~ShellServices() = default;
    // Performs the shell operation ("open", ...) on FileName (double quotes around it are removed);
    // AllowChoose lets the user pick a program when none is registered. Runs in the background:
    // false in every case.
    virtual bool ShellOpen(const QString &operation, const QString &fileName, bool allowChoose) = 0;
    // Opens a file manager window on the item's folder with the item selected.
    virtual bool ShowInExplorer(const QString &path) = 0;
    // Whether the text is a web or mail address rather than a file.
    virtual bool IsURL(const QString &text) = 0;
};

// Not owned; nullptr uninstalls.
void InstallShellServices(ShellServices *services);
// The installed services, or an inert implementation.
ShellServices &Shell();

}  // namespace ui
