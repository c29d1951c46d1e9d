/*
 * Keeps one process-wide pointer to the installed services. Shell() hands that pointer out, or,
 * when none is installed, a static object whose calls all answer false.
 */
#include "ui/shell_services.h"

namespace ui {
namespace {

class NoShell final : public ShellServices {
public:
    bool ShellOpen(const QString &, const QString &, bool) override { return false; }
    bool ShowInExplorer(const QString &) override { return false; }
    bool IsURL(const QString &) override { return false; }
};

ShellServices *&Installed() {
    static ShellServices *services = nullptr;
    return services;
}

}  // namespace

void InstallShellServices(ShellServices *services) { Installed() = services; }

ShellServices &Shell() {
    static NoShell none;
    return Installed() != nullptr ? *Installed() : none;
}

}  // namespace ui
