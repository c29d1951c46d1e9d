/*
 * Checks the process-wide shell services switch: ui::Shell() answers inertly until a
 * RecordingShell is installed, then forwards to it, and installing nullptr brings back the inert
 * answers.
 */
#include "ui/menus/edit_menu_services.h"
#include "ui/shell_services.h"

#include "recording_shell.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using uitest::RecordingShell;

TEST(ShellServices, InertUntilInstalledThenCallsTheInstalledOne) {
    EXPECT_FALSE(ui::Shell().ShowInExplorer(QStringLiteral("/tmp/a")));
    EXPECT_FALSE(ui::Shell().IsURL(QStringLiteral("http://x")));
    RecordingShell shell;
    ui::InstallShellServices(&shell);
    EXPECT_TRUE(ui::Shell().ShowInExplorer(QStringLiteral("/tmp/a")));
    ui::Shell().ShellOpen(QStringLiteral("open"), QStringLiteral("\"/tmp/b\""), true);
    EXPECT_TRUE(ui::Shell().IsURL(QStringLiteral("http://x")));
    ui::InstallShellServices(nullptr);
    EXPECT_FALSE(ui::Shell().ShowInExplorer(QStringLiteral("/tmp/c")));
    // Only the two calls made while it was installed are recorded, and IsURL adds nothing to the
    // list.
    EXPECT_EQ(shell.calls, (QStringList{"select /tmp/a", "open \"/tmp/b\" choose"}));
}

TEST(EditMenuServices, NoneInstalledAtStart) { EXPECT_EQ(ui::InstalledEditMenuServices(), nullptr); }

}  // namespace
