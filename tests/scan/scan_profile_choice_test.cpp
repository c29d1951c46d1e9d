// The profile chosen last in the scan's name entry follows the edits of "Scanprofile": kept under a
// renamed profile's new name, "Standard" once its profile is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/user_mode.h"
#include "scan/scan_profile.h"
#include "support/test_support.h"

namespace {

// The settings in the test's folder, never beside the test program.
class ScopedSettings {
public:
    explicit ScopedSettings(const std::filesystem::path &folder) : previous_(foundation::GetUserModeFolder())
    {
        foundation::SetUserModeFolder(folder.string() + "/");
    }
    ~ScopedSettings() { foundation::SetUserModeFolder(previous_); }

private:
    std::string previous_;
};

// The profile chosen last stays chosen when the profiles are edited: renamed, it is kept under its
// new name (also when another profile takes its old one); deleted, "Standard" is chosen.
TEST(ScanProfiles, TheChoiceFollowsARenameAndFallsBackToStandardWhenDeleted)
{
    using TProfiles = std::vector<scan::TScanProfile>;
    const auto named = [](TProfiles &profiles, const std::string &name) -> scan::TScanProfile & {
        return *std::find_if(profiles.begin(), profiles.end(), [&](const scan::TScanProfile &p) { return p.Name == name; });
    };
    const auto erase = [](TProfiles &profiles, const std::string &name) {
        std::erase_if(profiles, [&](const scan::TScanProfile &p) { return p.Name == name; });
    };
    const struct {
        const char *choice;
        std::function<void(TProfiles &)> edit;
        const char *expected;
    } cases[] = {
        {"Rechnungen", [&](TProfiles &p) { named(p, "Rechnungen").Name = "Belege"; }, "Belege"},
        {"Rechnungen",
         [&](TProfiles &p) {
             named(p, "Rechnungen").Name = "Alt";
             named(p, "Grau").Name = "Rechnungen";
         },
         "Alt"},
        {"Grau", [&](TProfiles &p) { erase(p, "Grau"); }, "Standard"},
        {"Grau",
         [&](TProfiles &p) {
             erase(p, "Grau");
             p.push_back(scan::TScanProfile{});
             p.back().Name = "Grau";
         },
         "Grau"},
        {"Grau", [&](TProfiles &p) { named(p, "Rechnungen").Name = "Belege"; }, "Grau"},
        {"Standard", [&](TProfiles &p) { erase(p, "Grau"); }, "Standard"},
        {"", [&](TProfiles &p) { named(p, "Grau").Name = "Belege"; }, ""},
        {"weg", [](TProfiles &) {}, "Standard"},  // a choice left dangling by hand
    };
    for (const auto &c : cases) {
        testsupport::TempDir dir;
        ScopedSettings settings(dir.path());
        scan::TScanProfile invoices, grey;
        invoices.Name = "Rechnungen";
        invoices.Resolution = 300;
        grey.Name = "Grau";
        scan::WriteScanProfiles({scan::TScanProfile{}, invoices, grey});
        foundation::WriteUserModeString(scan::kProfileChoiceKey, c.choice);
        TProfiles profiles = scan::ReadScanProfiles();
        c.edit(profiles);
        scan::WriteScanProfiles(profiles);
        const std::string stored = foundation::ReadUserModeString(scan::kProfileChoiceKey, "");
        EXPECT_EQ(stored, c.expected) << c.choice;
        // The name entry offers the followed choice as chosen.
        const TProfiles again = scan::ReadScanProfiles();
        const auto chosen = std::find_if(again.begin(), again.end(),
                                         [&](const scan::TScanProfile &p) { return !stored.empty() && p.Name == stored; });
        EXPECT_EQ(chosen != again.end(), !stored.empty()) << c.choice << " -> " << stored;
    }
    // A renamed profile keeps its settings under the new name.
    testsupport::TempDir dir;
    ScopedSettings settings(dir.path());
    scan::TScanProfile invoices;
    invoices.Name = "Rechnungen";
    invoices.Resolution = 300;
    scan::WriteScanProfiles({scan::TScanProfile{}, invoices});
    foundation::WriteUserModeString(scan::kProfileChoiceKey, "Rechnungen");
    TProfiles profiles = scan::ReadScanProfiles();
    named(profiles, "Rechnungen").Name = "Belege";
    scan::WriteScanProfiles(profiles);
    profiles = scan::ReadScanProfiles();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[1].Name, "Belege");
    EXPECT_EQ(profiles[1].Resolution, 300);
}

}  // namespace
