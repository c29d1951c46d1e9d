/*
 * Exercises the clipboard-format registry: each format answers with the class of its latest
 * registration, and unregistering a class by name drops all of its formats and brings back any
 * class it had hidden.
 */
#include "platform/graphic.h"

#include <gtest/gtest.h>

namespace {

// A graphic that only says its name.
class TNamed : public platform::TGraphic {
public:
    // A minimal graphic whose only behaviour is to report the name it was built with, so the test
    // can tell which factory answered.
    explicit TNamed(std::string name) : name_(std::move(name)) {}
    std::string ClassName() const override { return name_; }
    bool GetEmpty() const override { return true; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    void LoadFromStream(platform::TStream &) override {}
    void SaveToStream(platform::TStream &) override {}
    void LoadFromClipboardFormat(int, const platform::Dib *, platform::HPALETTE) override {}
    void SaveToClipboardFormat(int &, platform::Dib &, platform::HPALETTE &) const override {}

private:
    std::string name_;
};

platform::TGraphicFactory Factory(const std::string &name) {
    // The name is captured by value, so each call of the factory builds a new graphic that carries
    // that name.
    return [name] { return std::make_unique<TNamed>(name); };
}

std::string ClassFor(int format) {
    const auto graphic = platform::NewGraphicForClipboardFormat(format);
    return graphic ? graphic->ClassName() : "(none)";
}

// Formats far from the window system's own, so that no class of the program answers them.
TEST(ClipboardFormats, LatestRegistrationWinsUntilItsClassIsUnregistered) {
    constexpr int kFormat = 0xC101;
    constexpr int kOther = 0xC102;
    EXPECT_FALSE(platform::SupportsClipboardFormat(kFormat));
    EXPECT_EQ(ClassFor(kFormat), "(none)");
    platform::RegisterClipboardFormat(kFormat, "TFirst", Factory("TFirst"));
    platform::RegisterClipboardFormat(kOther, "TSecond", Factory("TSecond"));
    // Registers kFormat a second time, and the new class hides TFirst instead of removing it.
    platform::RegisterClipboardFormat(kFormat, "TSecond", Factory("TSecond"));
    EXPECT_TRUE(platform::SupportsClipboardFormat(kFormat));
    EXPECT_EQ(ClassFor(kFormat), "TSecond");
    // Each call makes a new graphic.
    EXPECT_NE(platform::NewGraphicForClipboardFormat(kFormat), platform::NewGraphicForClipboardFormat(kFormat));

    platform::UnregisterGraphicClass("TSecond");
    EXPECT_EQ(ClassFor(kFormat), "TFirst");
    // Unregistering TSecond also dropped its kOther registration, which had no earlier class to
    // fall back on.
    EXPECT_FALSE(platform::SupportsClipboardFormat(kOther));
    platform::UnregisterGraphicClass("TFirst");
    EXPECT_FALSE(platform::SupportsClipboardFormat(kFormat));
    EXPECT_EQ(ClassFor(kFormat), "(none)");
}

}  // namespace
