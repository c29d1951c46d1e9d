#pragma once

#include "ui/shell_services.h"

#include <QStringList>

namespace uitest {

// Stands in for the shell: records each call as "operation file [choose]" or "select path";
// addresses are what starts with "http".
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

}  // namespace uitest
