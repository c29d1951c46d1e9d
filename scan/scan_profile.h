#pragma once

#include <string>
#include <vector>

#include "scan/scan_run.h"
#include "scan/separator_sheet.h"

// Output profiles of the scan road: where the documents go, how they are named, how the scanner
// scans and what happens to the pages afterwards. The first profile, "Standard", is the road as it
// always was (the current folder, the typed name, 200 dpi colour, sharpened JPEG pages, recognition,
// blank pages and compact files as the recognition settings say, no separator sheets); the user's
// own profiles follow it, kept in "UserMode.INI".
namespace scan {

enum class TScanColour { Colour, Grey, BlackWhite };

struct TScanProfile {
    std::string Name = "Standard";
    std::string Folder;                    // empty: the folder shown
    std::string NameTemplate = "{Name}";   // see ExpandNameTemplate (explorer/scan/scan_documents.h)
    int Resolution = 200;
    TScanColour Colour = TScanColour::Colour;
    bool Recognise = true;
    bool DropBlank = false;
    TSeparatorKinds Separators = skNone;
    bool Compact = false;  // grey and colour pages as a text mask over a smaller background
    std::string StoredAs;  // the name it was read under; empty for a profile made since
};

// Keys of section MODE: "Scan.Profile" the number of the user's profiles, "Scan.Profil<n>.<field>"
// for n = 1.. with the fields below, "Scan.ProfilWahl" the name of the profile chosen last.
inline constexpr const char *kProfileCountKey = "Scan.Profile";
inline constexpr const char *kProfileChoiceKey = "Scan.ProfilWahl";
inline constexpr int kMaxProfiles = 50;
inline constexpr int kMinResolution = 75, kMaxResolution = 600;

// "Standard" followed by the stored profiles (unnamed ones and repeated names left out; values
// out of range brought back into it).
std::vector<TScanProfile> ReadScanProfiles();
// Stores the user's profiles (every one but "Standard", which is never stored); the stored choice
// follows its profile as ChoiceAfterEditing says.
void WriteScanProfiles(const std::vector<TScanProfile> &profiles);

// The name a chosen profile goes by once the profiles were edited: its new name when it was renamed
// (found by StoredAs), a new profile's of the same name, else "Standard" (it was deleted). No
// choice (empty) stays none.
std::string ChoiceAfterEditing(const std::string &choice, const std::vector<TScanProfile> &profiles);

// The scanner's image format (0 to 5) for a colour choice.
int ImageFormatOf(TScanColour colour);
// The scan options of a profile's pages: always sharpened JPEG (quality 90), as the road keeps them.
inline constexpr TScanOptions kProfilePageOptions = soSharpen | soJpeg;

}  // namespace scan
