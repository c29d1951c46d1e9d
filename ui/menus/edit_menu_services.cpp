/*
 * Keeps one process-wide pointer to the installed services, which starts out null and is read back
 * by InstalledEditMenuServices.
 */
#include "ui/menus/edit_menu_services.h"

namespace ui {
namespace {

EditMenuServices *&Installed() {
    static EditMenuServices *services = nullptr;
    return services;
}

}  // namespace

void InstallEditMenuServices(EditMenuServices *services) { Installed() = services; }
EditMenuServices *InstalledEditMenuServices() { return Installed(); }

}  // namespace ui
