#include "foundation/user_mode.h"

#include "foundation/folders.h"
#include "foundation/open_retry.h"
#include "platform/exceptions.h"
#include "platform/named_mutex.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

namespace foundation {

namespace {

std::mutex folderMutex;
std::string UserModeFolder;  // guarded by folderMutex

std::filesystem::path settingsFolder(std::string_view Folder) {
    std::string folder(Folder);
    if (folder.empty())
        folder = GetUserModeFolder();
    return folder.empty() ? GetAppFolder() : IncludeBackslash(folder);
}

// Holds the lock file beside the settings file for one read-change-save.
class SettingsLock {
public:
    // Raises EFCreateError when the lock stays taken for more than 10 s.
    explicit SettingsLock(const std::filesystem::path &settingsFile) {
        const std::filesystem::path folder = settingsFile.parent_path();
        ForceFolders(folder.string());
        OpenRetry retry;
        for (;;) {
            platform::NamedMutex mutex = platform::NamedMutex::Create(
                folder, settingsFile.filename().string(), platform::NamedMutex::Ownership::Owned);
            if (mutex.Held()) {
                mutex_.emplace(std::move(mutex));
                return;
            }
            if (!retry.pause())
                throw platform::EFCreateError(
                    platform::FormatMessage(platform::msg::SFCreateError, mutex.LockFile().string()), EWOULDBLOCK);
        }
    }

private:
    std::optional<platform::NamedMutex> mutex_;
};

std::string quoteValue(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// The text up to the closing double quote, doubled double quotes becoming one.
std::string unquoteValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '"') {
            if (i + 1 >= value.size() || value[i + 1] != '"')
                break;
            ++i;
        }
        out += value[i];
    }
    return out;
}

// One locked read-change-save; every failure is swallowed and the change is then lost.
template <typename Change>
void writeKey(std::string_view Key, std::string_view Folder, Change &&change) {
    if (Key.empty())
        return;
    std::unique_ptr<TFastIniFile> ini;
    try {
        ini = OpenUserModeIni(Folder);
        SettingsLock lock(ini->FileName());
        change(*ini);
        ini->UpdateFile();
    } catch (const std::exception &) {
        if (ini)
            ini->Clear();  // nothing left to save on the way out
    }
}

// Reads one key; with writeBack, the value read is written back under the same lock. A read
// that fails gives Default and writes nothing, so a stored value never gives way to a default.
template <typename T, typename Read, typename Write>
T readKey(T Default, std::string_view Folder, bool WriteBack, Read &&read, Write &&write) {
    std::unique_ptr<TFastIniFile> ini;
    std::optional<SettingsLock> lock;
    T value = Default;
    try {
        ini = OpenUserModeIni(Folder);
        if (WriteBack) {
            try {
                lock.emplace(ini->FileName());
            } catch (const std::exception &) {
                // Read all the same; without the lock the value is not written back.
            }
        }
        value = read(*ini);
    } catch (const std::exception &) {
        return Default;
    }
    if (lock) {
        try {
            write(*ini, value);
            ini->UpdateFile();
        } catch (const std::exception &) {
            ini->Clear();
        }
    }
    return value;
}

}  // namespace

std::string GetUserModeFolder() {
    std::lock_guard guard(folderMutex);
    return UserModeFolder;
}

void SetUserModeFolder(const std::string &Folder) {
    std::lock_guard guard(folderMutex);
    if (Folder == UserModeFolder)
        return;
    // The program ships a settings file with its defaults; a new settings folder starts from it.
    const std::string target = IncludeBackslash(Folder) + UserModeFileName;
    const std::string source = GetAppFolder() + UserModeFileName;
    if (!Folder.empty() && !SafeFileExists(target) && SafeFileExists(source)) {
        // One attempt that never replaces a file someone else created meanwhile.
        std::error_code ec;
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec);
    }
    UserModeFolder = Folder;
}

std::unique_ptr<TFastIniFile> OpenUserModeIni(std::string_view Folder) {
    return std::make_unique<TFastIniFile>(settingsFolder(Folder) / UserModeFileName);
}

void WriteUserModeBool(std::string_view Key, bool Value, std::string_view Folder) {
    writeKey(Key, Folder, [&](TFastIniFile &ini) { ini.WriteBool(UserModeSection, Key, Value); });
}

void WriteUserModeInteger(std::string_view Key, int Value, std::string_view Folder) {
    writeKey(Key, Folder, [&](TFastIniFile &ini) { ini.WriteInteger(UserModeSection, Key, Value); });
}

void WriteUserModeString(std::string_view Key, std::string_view Value, std::string_view Folder) {
    writeKey(Key, Folder, [&](TFastIniFile &ini) { ini.WriteString(UserModeSection, Key, quoteValue(Value)); });
}

bool ReadUserModeBool(std::string_view Key, bool Default, std::string_view Folder, bool WriteBack) {
    if (Key.empty())
        return Default;
    return readKey(
        Default, Folder, WriteBack, [&](TFastIniFile &ini) { return ini.ReadBool(UserModeSection, Key, Default); },
        [&](TFastIniFile &ini, bool v) { ini.WriteBool(UserModeSection, Key, v); });
}

int ReadUserModeInteger(std::string_view Key, int Default, std::string_view Folder, bool WriteBack) {
    if (Key.empty())
        return Default;
    return readKey(
        Default, Folder, WriteBack,
        [&](TFastIniFile &ini) { return ini.ReadInteger(UserModeSection, Key, Default); },
        [&](TFastIniFile &ini, int v) { ini.WriteInteger(UserModeSection, Key, v); });
}

std::string ReadUserModeString(std::string_view Key, std::string_view Default, std::string_view Folder,
                               bool WriteBack) {
    if (Key.empty())
        return {};
    return readKey(
        std::string(Default), Folder, WriteBack,
        [&](TFastIniFile &ini) {
            std::string value = ini.ReadString(UserModeSection, Key, Default);
            return !value.empty() && value.front() == '"' ? unquoteValue(value) : value;
        },
        [&](TFastIniFile &ini, const std::string &v) { ini.WriteString(UserModeSection, Key, quoteValue(v)); });
}

}  // namespace foundation
