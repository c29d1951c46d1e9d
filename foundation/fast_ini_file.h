#pragma once

#include "foundation/ini_items.h"
#include "platform/string_list.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation {

// An initialisation file kept as its list of lines: a rewrite changes only the lines that were
// written and leaves comments, blank lines, lines of any other form and their order as they were.
// A value read loses an inline comment (";" outside double quotes); a value written keeps the
// comment in its column. Saving replaces the file atomically (a crash never leaves half a file).
// Used by one thread at a time.
class TFastIniFile {
public:
    explicit TFastIniFile(std::filesystem::path FileName);
    // Saves when modified. A destructor cannot report a failed save: call UpdateFile first to
    // learn of one.
    ~TFastIniFile();
    TFastIniFile(const TFastIniFile &) = delete;
    TFastIniFile &operator=(const TFastIniFile &) = delete;

    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default);
    // Raises platform::EArgumentError for a line break or a 0 anywhere, "=" in Ident, or an Ident
    // beginning with ";" or "[": such a write would change other lines of the file.
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    // Decimal, "0x"/"0X" or "$" hexadecimal; anything else gives Default.
    int ReadInteger(std::string_view Section, std::string_view Ident, int Default);
    void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
    // True for every integer other than 0; written as "0" and "1".
    bool ReadBool(std::string_view Section, std::string_view Ident, bool Default);
    void WriteBool(std::string_view Section, std::string_view Ident, bool Value);
    // The names of the section's keys in file order.
    void ReadSection(std::string_view Section, platform::TStrings &Strings);
    // The name of every section header in file order (twice when it occurs twice).
    void ReadSections(platform::TStrings &Strings);
    // "name=value" for every key of the section, values as ReadString gives them.
    void ReadSectionValues(std::string_view Section, platform::TStrings &Strings);
    void EraseSection(std::string_view Section);
    void DeleteKey(std::string_view Section, std::string_view Ident);
    void UpdateFile() { Flush(); }

    // Empties the lines; not loaded, not modified.
    void Clear();
    // Saves when modified. Raises EFCreateError "Datei %s kann nicht erstellt werden" when the
    // file stays locked for more than 10 s or cannot be written.
    void Flush();
    // Loads the file, or starts empty when there is none. Raises EFOpenError "Datei %s kann nicht
    // geöffnet werden" when it stays locked for more than 10 s.
    void Reload();

    bool StripComments = true;
    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    const std::filesystem::path &FileName() const { return fileName_; }
    const TIniItems &Lines() const { return lines_; }

private:
    void ensureLoaded();
    std::string valueOf(const TIniLine &line) const;

    std::filesystem::path fileName_;
    TIniItems lines_;
    bool loaded_ = false;
    bool modified_ = false;
};

}  // namespace foundation
