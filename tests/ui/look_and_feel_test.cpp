/*
 * Tests the look-and-feel scheme. Its text is parsed into a table of class names and property
 * assignments, colour names are looked up, and entries are applied to a widget tree by class name
 * through Qt properties. It also tests the locked form setup hook with the scale provider, and the
 * button style sheet. TFlatButton, TDCChoiceEdit and TRichEdit are plain widgets that expose
 * Color, Round, FontColor and Font as Qt properties, so the scheme can set them by name. The moc
 * include supplies their meta-objects.
 */
#include "ui/look_and_feel.h"
#include "ui/color.h"

#include "ui/menus/text_popup_menu.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

// Stand-ins with the class names the scheme knows.
class TFlatButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER color)
    Q_PROPERTY(int Round MEMBER round)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    using QWidget::QWidget;
    int color = 0;
    // Starts non-zero so the test can see the scheme set it to 0.
    int round = 7;
};

class TDCChoiceEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER color)
    Q_PROPERTY(int FontColor MEMBER fontColor)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
public:
    using QWidget::QWidget;
    int color = 0;
    // Starts non-zero so the test can see the scheme set it to 0.
    int fontColor = 5;
};

class TRichEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Color MEMBER color)
public:
    using QWidget::QWidget;
    int color = 0;
};

namespace {

TEST(TLookAndFeelWrapper, LoadsTheSchemeAsATable) {
    ui::TLookAndFeelWrapper w;
    // Records end at CR LF, LF or NUL, and fields are split by <>, the first naming the class.
    // "bad" and "z=3=4" are dropped, so B keeps only w=5. The second A line is ignored, so A keeps
    // x=1 and y=2. C, after the NUL, has no fields, which makes 3 entries.
    QString text = QStringLiteral("A<>x=1<>y=2\r\nB<>bad<>z=3=4<>w=5\nA<>x=9");
    text += QChar(0);
    text += QStringLiteral("C");
    w.LoadScheme(text);
    ASSERT_EQ(w.Entries().size(), 3u);
    EXPECT_EQ(w.Entries().at(QStringLiteral("A")), (QStringList{"x=1", "y=2"}));
    EXPECT_EQ(w.Entries().at(QStringLiteral("B")), QStringList{"w=5"});
    EXPECT_TRUE(w.Entries().at(QStringLiteral("C")).isEmpty());

    ui::TLookAndFeelWrapper program;
    program.LoadScheme(ui::LookAndFeelScheme());
    // The built-in scheme has 21 class entries.
    EXPECT_EQ(program.Entries().size(), 21u);
    EXPECT_EQ(program.Entries().at(QStringLiteral("ToxPopupMenu")),
              (QStringList{"Font.Name=Tahoma", "Color=clWhite", "Background.Gradient=clBtnShadow"}));
}

TEST(ColorFromName, TableAndCase) {
    // Names match without regard to case. System colours such as clBtnShadow keep their high-bit
    // values, and unknown names give no value.
    EXPECT_EQ(ui::ColorFromName(QStringLiteral("clGold")), 0x79E1FF);
    EXPECT_EQ(ui::ColorFromName(QStringLiteral("CLWHITE")), 0xFFFFFF);
    EXPECT_EQ(ui::ColorFromName(QStringLiteral("clBtnShadow")), static_cast<platform::TColor>(0x80000010));
    EXPECT_EQ(ui::ColorFromName(QStringLiteral("clHotLight")), static_cast<platform::TColor>(0xFF00001A));
    EXPECT_EQ(ui::ColorFromName(QStringLiteral("ecLightKaki")), 0xE0E9EF);
    EXPECT_FALSE(ui::ColorFromName(QStringLiteral("clPink")).has_value());
}

TEST(ApplyLookAndFeel, SetsPropertiesByNameOnAWidgetTree) {
    QWidget form;
    auto *panel = new QWidget(&form);
    auto *button = new TFlatButton(panel);
    auto *choice = new TDCChoiceEdit(&form);
    auto *rich = new TRichEdit(&form);
    auto *menu = new ui::TTextoxPopupMenu(&form);
    // Applied from the top form downwards, so nested children such as the button inside the panel
    // are reached.
    ui::ApplyLookAndFeel(&form, 0);
    EXPECT_EQ(button->color, 0x79E1FF);
    EXPECT_EQ(button->round, 0);
    EXPECT_EQ(button->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(choice->color, 0xFFFFFF);
    EXPECT_EQ(choice->fontColor, 0);
    EXPECT_EQ(rich->color, 0);  // "TRichedit" names no class
    // A class derived from ToxPopupMenu takes its entry.
    EXPECT_EQ(menu->Color(), platform::clWhite);
    EXPECT_EQ(menu->Background().Gradient(), platform::clBtnShadow);
    EXPECT_EQ(menu->Background().Style(), ui::ToxMenuEnums::oxmHorzGradient);
    EXPECT_TRUE(menu->Options().testFlag(ui::ToxMenuEnums::oxmBackground));
    EXPECT_EQ(menu->Font().family(), QStringLiteral("Tahoma"));
}

TEST(ApplyLookAndFeel, AValueThatIsNoColourNorNumberSetsZero) {
    TFlatButton button;
    ui::TLookAndFeelWrapper w;
    // "rund" is neither a colour name nor a number, so Round becomes 0, while Color=12 is read as
    // a number.
    w.LoadScheme(QStringLiteral("TFlatButton<>Round=rund<>Color=12"));
    w.ApplyEntry(QStringLiteral("TFlatButton"), &button);
    EXPECT_EQ(button.round, 0);
    EXPECT_EQ(button.color, 12);
}

TEST(FormSetupHook, LockedHookKeepsItsProcedure) {
    int calls = 0;
    // A locked hook ignores later SetFormSetupHook calls, so the failing hook never runs and both
    // SetupForm and DoSetupForm reach the counting one.
    ui::LockFormSetupHook([&](QWidget *, int) { ++calls; });
    ui::SetFormSetupHook([](QWidget *, int) { FAIL(); });
    EXPECT_TRUE(ui::FormSetupHookLocked());
    QWidget form;
    ui::SetupForm(&form, 0);
    ui::DoSetupForm(&form, 1);
    EXPECT_EQ(calls, 2);
    // Without a provider the scale is 100 percent.
    EXPECT_EQ(ui::GetScalePercent(), 100);
    ui::SetScalePercentProvider([] { return 125; });
    EXPECT_EQ(ui::GetScalePercent(), 125);
    ui::SetScalePercentProvider(nullptr);
    // Both are reset to null so later tests see neither.
    ui::LockFormSetupHook(nullptr);
}

}  // namespace

#include "look_and_feel_test.moc"

namespace {

// Every window's push and tool buttons get the scheme's gold flat look from one style sheet.
TEST(LookAndFeelStyleSheet, ButtonsAreTheSchemesGoldFlatButtons) {
    const QColor gold = ui::ColorToQColor(*ui::ColorFromName(QStringLiteral("clGold")));
    QWidget window;
    window.setStyleSheet(ui::LookAndFeelStyleSheet());
    auto *push = new QPushButton(QStringLiteral("Öffnen"), &window);
    auto *tool = new QToolButton(&window);
    tool->setText(QStringLiteral("1"));
    tool->move(0, 60);
    window.resize(200, 120);
    window.show();
    // Handles the pending show and layout events so that grab() paints the styled buttons.
    QApplication::processEvents();
    for (QWidget *button : {static_cast<QWidget *>(push), static_cast<QWidget *>(tool)}) {
        const QImage image = button->grab().toImage();
        // x = 3 at mid height samples the button face rather than its outer edge.
        EXPECT_EQ(image.pixelColor(3, image.height() / 2), gold) << button->metaObject()->className();
    }
    EXPECT_EQ(push->font().family(), QStringLiteral("Tahoma"));
}

}  // namespace
