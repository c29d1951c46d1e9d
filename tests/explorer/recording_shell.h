#pragma once

#include "ui/shell_services.h"

#include <QStringList>

namespace explorertest {

// Stands in for the shell while it lives: records what would have been opened.
struct RecordingShell final : ui::ShellServices {
    RecordingShell() { ui::InstallShellServices(this); }
    ~RecordingShell() override { ui::InstallShellServices(nullptr); }
    RecordingShell(const RecordingShell &) = delete;
    RecordingShell &operator=(const RecordingShell &) = delete;

    QStringList opened;  // the file names given to ShellOpen
    QStringList calls;   // each call as "operation|file name|choose" or "...|fixed"
    bool ShellOpen(const QString &operation, const QString &fileName, bool allowChoose) override
    {
        opened << fileName;
        calls << operation + u'|' + fileName + (allowChoose ? QStringLiteral("|choose") : QStringLiteral("|fixed"));
        return false;
    }
    bool ShowInExplorer(const QString &) override { return false; }
    bool IsURL(const QString &) override { return false; }
};

}  // namespace explorertest
