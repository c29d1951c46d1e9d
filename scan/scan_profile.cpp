#include "scan/scan_profile.h"

#include <algorithm>

#include "foundation/user_mode.h"
#include "scan/scan_text.h"

namespace scan {

namespace {

struct TColourWord {
    TScanColour Colour;
    const char *Word;
    int ImageFormat;  // TWAIN: 5 true colour, 2 grey 8 bit, 0 black and white
};
constexpr TColourWord kColours[] = {
    {TScanColour::Colour, "Farbe", 5},
    {TScanColour::Grey, "Grau", 2},
    {TScanColour::BlackWhite, "SchwarzWeiss", 0},
};

std::string Key(int n, const char *field) { return "Scan.Profil" + std::to_string(n) + "." + field; }

TScanColour ColourOf(const std::string &word)
{
    for (const TColourWord &c : kColours)
        if (word == c.Word) return c.Colour;
    return TScanColour::Colour;
}

const char *WordOf(TScanColour colour)
{
    for (const TColourWord &c : kColours)
        if (c.Colour == colour) return c.Word;
    return kColours[0].Word;
}

}  // namespace

int ImageFormatOf(TScanColour colour)
{
    for (const TColourWord &c : kColours)
        if (c.Colour == colour) return c.ImageFormat;
    return kColours[0].ImageFormat;
}

std::vector<TScanProfile> ReadScanProfiles()
{
    std::vector<TScanProfile> profiles(1);
    profiles[0].StoredAs = profiles[0].Name;
    const TScanTextSettings text = ReadScanTextSettings();
    profiles[0].Recognise = text.Recognise;
    profiles[0].DropBlank = text.DropBlank;
    profiles[0].Compact = text.Compact;
    const int count = std::clamp(foundation::ReadUserModeInteger(kProfileCountKey, 0), 0, kMaxProfiles);
    for (int n = 1; n <= count; ++n) {
        TScanProfile p;
        p.Name = foundation::ReadUserModeString(Key(n, "Name"), "");
        const bool taken = std::any_of(profiles.begin(), profiles.end(), [&](const TScanProfile &q) { return q.Name == p.Name; });
        if (p.Name.empty() || taken) continue;
        p.Folder = foundation::ReadUserModeString(Key(n, "Ordner"), "");
        p.NameTemplate = foundation::ReadUserModeString(Key(n, "Dateiname"), p.NameTemplate);
        if (p.NameTemplate.empty()) p.NameTemplate = "{Name}";
        p.Resolution = std::clamp(foundation::ReadUserModeInteger(Key(n, "Aufloesung"), p.Resolution), kMinResolution,
                                  kMaxResolution);
        p.Colour = ColourOf(foundation::ReadUserModeString(Key(n, "Farbe"), WordOf(p.Colour)));
        p.Recognise = foundation::ReadUserModeBool(Key(n, "Texterkennung"), text.Recognise);
        p.DropBlank = foundation::ReadUserModeBool(Key(n, "LeereSeitenWeglassen"), text.DropBlank);
        p.Separators = static_cast<TSeparatorKinds>(
            foundation::ReadUserModeInteger(Key(n, "Trennblaetter"), skNone) & (skPatchT | skBarcode));
        p.Compact = foundation::ReadUserModeBool(Key(n, "Kompakt"), text.Compact);
        p.StoredAs = p.Name;
        profiles.push_back(std::move(p));
    }
    return profiles;
}

void WriteScanProfiles(const std::vector<TScanProfile> &profiles)
{
    int n = 0;
    for (const TScanProfile &p : profiles) {
        if (p.Name.empty() || p.Name == TScanProfile{}.Name || n == kMaxProfiles) continue;
        ++n;
        foundation::WriteUserModeString(Key(n, "Name"), p.Name);
        foundation::WriteUserModeString(Key(n, "Ordner"), p.Folder);
        foundation::WriteUserModeString(Key(n, "Dateiname"), p.NameTemplate);
        foundation::WriteUserModeInteger(Key(n, "Aufloesung"), p.Resolution);
        foundation::WriteUserModeString(Key(n, "Farbe"), WordOf(p.Colour));
        foundation::WriteUserModeBool(Key(n, "Texterkennung"), p.Recognise);
        foundation::WriteUserModeBool(Key(n, "LeereSeitenWeglassen"), p.DropBlank);
        foundation::WriteUserModeInteger(Key(n, "Trennblaetter"), p.Separators);
        foundation::WriteUserModeBool(Key(n, "Kompakt"), p.Compact);
    }
    foundation::WriteUserModeInteger(kProfileCountKey, n);
    const std::string choice = foundation::ReadUserModeString(kProfileChoiceKey, "");
    if (const std::string followed = ChoiceAfterEditing(choice, profiles); followed != choice)
        foundation::WriteUserModeString(kProfileChoiceKey, followed);
}

std::string ChoiceAfterEditing(const std::string &choice, const std::vector<TScanProfile> &profiles)
{
    const std::string standard = TScanProfile{}.Name;
    if (choice.empty() || choice == standard) return choice;
    for (const TScanProfile &p : profiles)
        if (p.StoredAs == choice && !p.Name.empty()) return p.Name;
    for (const TScanProfile &p : profiles)
        if (p.StoredAs.empty() && p.Name == choice) return p.Name;
    return standard;
}

}  // namespace scan
