/*
 * Reads the platform's installed font family names once, passes them through SortedFontFamilies
 * and returns that cached list on every call.
 */
#include "pdf/fonts/installed_font_families.h"

#include "pdf/fonts/installed_font_provider.h"
#include "platform/fonts/installed_fonts.h"

namespace pdf {

const std::vector<std::string> &GetInstalledFontFamilies() {
    static const std::vector<std::string> families = SortedFontFamilies(platform::InstalledFontFamilies());
    return families;
}

}  // namespace pdf
