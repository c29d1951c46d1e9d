#include "ui/menus/edit_menu_services.h"
#include "ui/shell_services.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class RecordingShell final : public ui::ShellServices {
public:
    QStringList calls;
    bool ShellOpen(const QString &op, const QString &file, bool choose) override {
        calls << op + ' ' + file + (choose ? " choose" : "");
        return false;
    }
    bool ShowInExplorer(const QString &path) override {
        calls << "select " + path;
        return true;
    }
    bool IsURL(const QString &text) override { return text.startsWith(QStringLiteral("http")); }
};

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
    EXPECT_EQ(shell.calls, (QStringList{"select /tmp/a", "open \"/tmp/b\" choose"}));
}

TEST(EditMenuServices, NoneInstalledAtStart) { EXPECT_EQ(ui::InstalledEditMenuServices(), nullptr); }

}  // namespace
