/*
 * Gives the text-entry tests their own temporary folder and points the documents, data and
 * data-dirs environment variables and the user-mode settings folder into it. Settings, word lists
 * and seed files written by a test therefore land in that folder. The environment overrides last
 * as long as the object, and the destructor sets the settings folder back to empty.
 */
#pragma once

// A private client root, data folder and settings folder for the text-entry tests.

#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"
#include "ui/entry/suggest_list_box.h"
#include "ui/entry/suggest_list_file.h"

#include <filesystem>

class SuggestEnv {
public:
    SuggestEnv()
        : docs_("LARKSPAN_COMMON_DOCUMENTS", (dir / "docs").c_str()),
          data_("XDG_DATA_HOME", (dir / "data").c_str()), dirs_("XDG_DATA_DIRS", (dir / "none").c_str()) {
        // The settings folder is created before it is registered, so the settings store has a
        // folder to write into.
        std::filesystem::create_directories(dir / "settings");
        foundation::SetUserModeFolder((dir / "settings").string() + "/");
    }
    ~SuggestEnv() { foundation::SetUserModeFolder(""); }

    // The file of the file-name list.
    QString ListFile() const {
        return ui::SuggestListFileName(platform::toQString(foundation::GetClientRootFolder() + "Brenholt.HIS/"),
                                       QString::fromLatin1(ui::kSuggestListFilePrefix), -30);
    }
    void WriteList(const std::string &bytes) const { testsupport::writeFile(platform::toPath(ListFile()), bytes); }
    std::string ReadList() const { return testsupport::readFile(platform::toPath(ListFile())); }
    void WriteSeed(const std::string &bytes) const {
        std::filesystem::create_directories(dir / "data" / "orvik");
        testsupport::writeFile(dir / "data" / "orvik" / "words.txt", bytes);
    }

    // Must stay declared before docs_, data_ and dirs_. Members are built in declaration order,
    // and the initializers of those three read dir.
    testsupport::TempDir dir;

private:
    testsupport::ScopedEnv docs_, data_, dirs_;
};
