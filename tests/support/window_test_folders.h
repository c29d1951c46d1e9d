#pragma once

// The private folder tree a test of Orvik's window runs in: a runtime folder only the user may
// enter (Pelmora's socket goes there), a temporary folder, the settings' client root and a folder
// of documents, with the environment pointing there while it lives. The window's settings are
// read and written where Orvik's start puts them, the client root of this tree; what the settings
// folder was before comes back when the tree goes.

#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "support/test_support.h"

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>

namespace testsupport {

class WindowTestFolders {
public:
    WindowTestFolders() {
        for (const char *folder : {"runtime", "tmp", "common", "docs"})
            std::filesystem::create_directories(dir_ / folder);
        std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    }
    ~WindowTestFolders() { foundation::SetUserModeFolder(settingsBefore_); }
    WindowTestFolders(const WindowTestFolders &) = delete;
    WindowTestFolders &operator=(const WindowTestFolders &) = delete;

    const std::filesystem::path &path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string &name) const { return dir_ / name; }
    // The document folder, "docs".
    std::filesystem::path Docs() const { return dir_ / "docs"; }

    // The environment of a program the test starts in this tree: its data below "data", no render
    // server started by Orvik (the test starts its own), on the X server, the program's own leak
    // reports left to its own tests.
    QProcessEnvironment ProgramEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", qpath("runtime"));
        env.insert("TMPDIR", qpath("tmp"));
        env.insert("LARKSPAN_COMMON_DOCUMENTS", qpath("common"));
        env.insert("XDG_DATA_HOME", qpath("data"));
        env.insert("ORVIK_RENDER_SERVER", "");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        return env;
    }

private:
    QString qpath(const char *name) const { return QString::fromStdString((dir_ / name).string()); }

    TempDir dir_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "runtime").c_str()};
    ScopedEnv tmp_{"TMPDIR", (dir_ / "tmp").c_str()};
    ScopedEnv common_{"LARKSPAN_COMMON_DOCUMENTS", (dir_ / "common").c_str()};
    std::string settingsBefore_ = foundation::GetUserModeFolder();
};

}  // namespace testsupport
