#pragma once

// Installed fonts: finding a family's file through fontconfig, its bytes and the family list.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The installed family that stands in for a Windows family name (Arial, Times New Roman, Courier
// New, MS UI Gothic, Tahoma, Symbol, ...); other names are returned unchanged.
std::string MapWindowsFontFamily(std::string_view family);

struct TInstalledFontFile {
    std::string path;
    int faceIndex = 0;  // face of a collection (.ttc)
    std::string family;
};

// The file of the installed font that best matches the family (after the Windows mapping),
// weight and slant; false when fontconfig knows no font at all.
bool FindInstalledFont(std::string_view family, bool bold, bool italic, TInstalledFontFile &file);

// The bytes of the font file that FindInstalledFont picks (a whole collection for .ttc files:
// the face index tells the face); empty when there is none.
std::string GetInstalledFontData(std::string_view family, bool bold, bool italic, int *faceIndex = nullptr);

// The families of every installed font, each once, in fontconfig's order.
std::vector<std::string> InstalledFontFamilies();

}  // namespace platform
