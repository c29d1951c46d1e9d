/*
 * Holds the program's one look-and-feel scheme as text and applies it to forms through a global
 * set-up hook. LoadScheme parses the text into a map from a class key, or an owner class "."
 * object name, to "name=value" lines. Apply walks a form and everything beneath it and hands each
 * object's entry to ApplyEntry, which writes the values through Qt's property system via
 * SetProperty. The hook, its lock and the scale provider live in one shared state object, so
 * InstallLookAndFeel must run before forms call SetupForm for the scheme to reach them. The
 * scheme's button entries are also turned into an application style sheet.
 */
#include "ui/look_and_feel.h"

#include "ui/color.h"
#include "ui/font.h"
#include "ui/menus/ox_popup_menu.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QScreen>
#include <QWidget>

#include <array>

namespace ui {
namespace {

// Shared by the hook setters, SetupForm and GetScalePercent; once locked is set, SetFormSetupHook
// can no longer replace proc, but LockFormSetupHook still can.
struct HookState {
    FormSetupProc proc;
    bool locked = false;
    std::function<int()> scale;
};

// A function-local static is built on first use, so it exists whenever a caller first reaches it,
// whatever the order of static initialisation.
HookState &Hook() {
    static HookState state;
    return state;
}

// One row of the colour table: the scheme name, which ColorFromName matches without case, and the
// value it returns for that name.
struct NamedColor {
    const char *name;
    std::uint32_t value;
};

// The scheme's colour names in table order.
constexpr std::array<NamedColor, 71> kColorNames = {{
    {"clBlack", 0x000000},       {"clMaroon", 0x000080},     {"clGreen", 0x008000},       {"clOlive", 0x008080},
    {"clNavy", 0x800000},        {"clPurple", 0x800080},     {"clTeal", 0x808000},        {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},      {"clRed", 0x0000FF},        {"clLime", 0x00FF00},        {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},        {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},  {"clSkyBlue", 0xF0CAA6},    {"clCream", 0xF0FBFF},       {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", 0x8000000A}, {"clActiveCaption", 0x80000002}, {"clAppWorkSpace", 0x8000000C},
    {"clBackground", 0x80000001}, {"clBtnFace", 0x8000000F},  {"clBtnHighlight", 0x80000014},
    {"clBtnShadow", 0x80000010}, {"clBtnText", 0x80000012},  {"clCaptionText", 0x80000009},
    {"clDefault", 0x20000000},   {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C}, {"clGrayText", 0x80000011}, {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clHotLight", 0xFF00001A}, {"clInactiveBorder", 0x8000000B},
    {"clInactiveCaption", 0x80000003}, {"clInactiveCaptionText", 0x80000013}, {"clInfoBk", 0x80000018},
    {"clInfoText", 0x80000017},  {"clMenu", 0x80000004},     {"clMenuBar", 0xFF00001E},   {"clMenuHighlight", 0xFF00001D},
    {"clMenuText", 0x80000007},  {"clNone", 0x1FFFFFFF},     {"clScrollBar", 0x80000000}, {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},   {"clWindow", 0x80000005},   {"clWindowFrame", 0x80000006},
    {"clWindowText", 0x80000008}, {"ecDarkBlue", 0x996633},  {"ecBlue", 0xCF9030},        {"ecLightBlue", 0xCFB78F},
    {"ecDarkRed", 0x302794},     {"ecRed", 0x5F58B0},        {"ecLightRed", 0x6963B6},    {"ecDarkGreen", 0x385937},
    {"ecGreen", 0x518150},       {"ecLightGreen", 0x93CAB1}, {"ecDarkYellow", 0x4EB6CF},  {"ecYellow", 0x57D1FF},
    {"ecLightYellow", 0xB3F8FF}, {"ecDarkBrown", 0x394D4D},  {"ecBrown", 0x555E66},       {"ecLightBrown", 0x829AA2},
    {"ecDarkKaki", 0xD3D3D3},    {"ecKaki", 0xC8D7D7},       {"ecLightKaki", 0xE0E9EF},   {"clGold", 0x79E1FF},
}};

// Each CRLF-terminated line is a key followed by "<>"-separated "name=value" assignments; the key
// is a class name or a class "." object name, and colour values are names looked up in
// kColorNames.
const char *const kScheme =
    "TDataGrid.SecondFont<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TDataGrid<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TDataGrid.Columns<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TDataGrid.Title<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TI_DBGrid<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TI_DBGrid.Columns<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TI_DBGrid.Title<>Font.Name=Tahoma<>Font.Size=10\r\n"
    "TFlatButton<>Color=clGold<>Font.Name=Tahoma<>Round=0\r\n"
    "TFlatSpeedButton<>Color=clGold<>Font.Name=Tahoma<>Round=0\r\n"
    "TTaskButton<>Color=clGold<>Font.Name=Verdana<>Font.Size=8\r\n"
    "TFlatPanel<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TPanel<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TVirtualStringTree<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TPopupMenu<>Font.Name=Tahoma\r\n"
    "TMenu<>Font.Name=Tahoma\r\n"
    "ToxPopupMenu<>Font.Name=Tahoma<>Color=clWhite<>Background.Gradient=clBtnShadow\r\n"
    "ToxMenu<>Font.Name=Tahoma<>Color=clWhite<>Background.Gradient=clBtnShadow\r\n"
    "TRichedit<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TRichEditWithLinks<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TListBox<>Color=clwhite<>Font.Name=Tahoma\r\n"
    "TDCChoiceEdit<>Color=clwhite<>Font.Name=Tahoma<>Font.Color=clblack\r\n";

// Walks the meta-object chain from the object's own class up through every base, so an object of a
// class derived from ToxPopupMenu still answers to that key.
bool InheritsClassKey(const QObject *object, const char *key) {
    for (const QMetaObject *m = object->metaObject(); m != nullptr; m = m->superClass()) {
        QString name = QString::fromLatin1(m->className());
        // Without a ':' lastIndexOf gives -1 and mid(0) keeps the whole name; "ui::ToxPopupMenu"
        // becomes "ToxPopupMenu".
        name = name.mid(name.lastIndexOf(u':') + 1);
        if (name == QLatin1String(key))
            return true;
    }
    return false;
}

// Sets the last part of a path on the current object: fonts by their parts, integers through the
// colour names, strings as they are; other kinds are left alone.
void SetProperty(QObject *object, const QString &path, const QString &value) {
    const QStringList parts = path.split(u'.');
    QObject *current = object;
    // Every part but the last names a property to descend through: a QObject* value becomes the
    // new current object, and a part that is neither that nor a font leaves current unchanged, so
    // the walk continues from the same object.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QByteArray name = parts[i].toLatin1();
        const QVariant sub = current->property(name.constData());
        // Only a font that is the second-to-last part is edited here; an unknown subpart writes
        // the font back unchanged.
        if (sub.metaType().id() == QMetaType::QFont && i + 2 == parts.size()) {
            QFont font = sub.value<QFont>();
            const QString &what = parts[i + 1];
            if (what == QLatin1String("Name"))
                font.setFamily(value);
            else if (what == QLatin1String("Size"))
                SetFontSize(font, value.toInt());
            else if (what == QLatin1String("Color")) {
                // Font colour is not part of QFont, so "Font.Color" is sent to a sibling property
                // named by joining the parts, "FontColor", and goes through the integer case
                // below.
                SetProperty(current, parts[i] + QStringLiteral("Color"), value);
                return;
            }
            current->setProperty(name.constData(), font);
            return;
        }
        if (QObject *child = sub.value<QObject *>())
            current = child;
    }
    const QByteArray last = parts.last().toLatin1();
    // A property the class does not have, such as Round on an object without one, is skipped.
    const int index = current->metaObject()->indexOfProperty(last.constData());
    if (index < 0)
        return;
    const QMetaProperty property = current->metaObject()->property(index);
    switch (property.metaType().id()) {
    case QMetaType::Int: {
        // A colour name wins over a number: "clGold" writes its table value, "12" writes 12, and
        // text that is neither writes 0.
        const std::optional<platform::TColor> color = ColorFromName(value);
        bool ok = false;
        const int number = value.toInt(&ok);
        property.write(current, color ? *color : (ok ? number : 0));
        break;
    }
    case QMetaType::QString: property.write(current, value); break;
    default: break;
    }
}

}  // namespace

void SetFormSetupHook(FormSetupProc proc) {
    if (!Hook().locked)
        Hook().proc = std::move(proc);
}

// Overwrites proc even when the hook is already locked, so the last lock wins.
void LockFormSetupHook(FormSetupProc proc) {
    Hook().proc = std::move(proc);
    Hook().locked = true;
}

bool FormSetupHookLocked() { return Hook().locked; }
void SetScalePercentProvider(std::function<int()> provider) { Hook().scale = std::move(provider); }
int GetScalePercent() { return Hook().scale ? Hook().scale() : 100; }

// With no procedure stored, forms are left untouched.
void SetupForm(QWidget *form, int mode) {
    if (Hook().proc)
        Hook().proc(form, mode);
}

void DoSetupForm(QWidget *form, int mode) { SetupForm(form, mode); }

// The lambda runs once, on the first call, so later DPI changes are not seen. At 96 DPI the result
// is 100, at 120 it is 125 and at 144 it is 150; with no primary screen 96 is assumed.
int GetScreenScalePercent() {
    static const int percent = [] {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
        // The cast truncates: 110 DPI gives 114.58, stored as 114.
        return static_cast<int>(dpi / 96.0 * 100.0);
    }();
    return percent;
}

// Linear scan in table order in which the first case-insensitive match wins, so the scheme's
// "clwhite" and "clblack" resolve; an unknown name gives nullopt, which SetProperty then parses as
// a number.
std::optional<platform::TColor> ColorFromName(const QString &name) {
    for (const NamedColor &c : kColorNames)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return static_cast<platform::TColor>(c.value);
    return std::nullopt;
}

QString LookAndFeelScheme() { return QString::fromLatin1(kScheme); }

void TLookAndFeelWrapper::LoadScheme(const QString &text) {
    QString lines = text;
    // All three terminators become LF so that a single split handles them; SkipEmptyParts drops
    // the blank pieces this leaves behind.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QChar(0), u'\n');
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1String("<>"));
        // A key already in the map is skipped whole, so when two lines start with "TPanel" only
        // the first one's assignments count.
        if (parts.isEmpty() || entries_.count(parts[0]) != 0) {
            continue;
        }
        QStringList &list = entries_[parts[0]];
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Parts without exactly one '=', such as "Font.Name" or "a=b=c", are dropped; the rest
            // are stored rebuilt as "name=value".
            const QStringList pair = parts[i].split(u'=');
            if (pair.size() == 2)
                list << pair[0] + u'=' + pair[1];
        }
    }
}

QString TLookAndFeelWrapper::ClassKey(const QObject *object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

const QStringList *TLookAndFeelWrapper::Find(const QString &key, const QObject *) const {
    const auto it = entries_.find(key);
    return it != entries_.end() ? &it->second : nullptr;
}

void TLookAndFeelWrapper::ApplyEntry(const QString &key, QObject *object) const {
    const QStringList *lines = Find(key, object);
    if (lines == nullptr)
        return;
    // Menus matched by either menu key, or by a derived class through Apply's fallback, get the
    // background option and a horizontal gradient style before their lines are written;
    // qobject_cast leaves other objects under these keys alone.
    if (key == QLatin1String("ToxPopupMenu") || key == QLatin1String("ToxMenu")) {
        if (auto *menu = qobject_cast<ToxPopupMenu *>(object)) {
            menu->SetOptions(menu->Options() | ToxMenuEnums::oxmBackground);
            menu->Background().SetStyle(ToxMenuEnums::oxmHorzGradient);
        }
    }
    for (const QString &line : *lines) {
        // LoadScheme stored every line with an '=', so the name is everything before the first one
        // and the value everything after it.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        // Grids that expose GlobalFontName take the scheme's font name through it, and the method
        // returns there, leaving the entry's later lines unapplied.
        if ((key == QLatin1String("TI_DBGrid") || key == QLatin1String("TDataGrid")) &&
            name == QLatin1String("Font.Name") && object->metaObject()->indexOfProperty("GlobalFontName") >= 0) {
            object->setProperty("GlobalFontName", value);
            return;
        }
        SetProperty(object, name, value);
    }
}

void TLookAndFeelWrapper::Apply(QObject *form) {
    // The map is rebuilt on every call, so Apply never sees entries loaded earlier through
    // LoadScheme.
    entries_.clear();
    LoadScheme(LookAndFeelScheme());
    // An object whose own key has no entry falls back to "ToxPopupMenu" if any class in its chain
    // is that class; otherwise the empty key finds nothing and ApplyEntry returns.
    const auto keyFor = [this](const QString &key, const QObject *object) -> QString {
        if (entries_.count(key) != 0)
            return key;
        return InheritsClassKey(object, "ToxPopupMenu") ? QStringLiteral("ToxPopupMenu") : QString();
    };
    // Taken before any entry is applied and searched recursively, so every descendant is visited,
    // not only direct children, while objects created during applying are not.
    const QList<QObject *> owned = form->findChildren<QObject *>();
    // Order matters: first the form, then every descendant by class, then every named descendant
    // by parent class "." name, so a name entry can override what the class entry set.
    ApplyEntry(keyFor(ClassKey(form), form), form);
    for (QObject *object : owned)
        ApplyEntry(keyFor(ClassKey(object), object), object);
    for (QObject *object : owned) {
        // Unnamed objects have no name key; for a named object whose name key is absent, the
        // fallback can apply the ToxPopupMenu entry a second time.
        if (object->objectName().isEmpty())
            continue;
        // The owner part is the parent's class key, so "TDataGrid.Title" matches an object named
        // Title whose parent is a TDataGrid.
        ApplyEntry(keyFor(ClassKey(object->parent()) + u'.' + object->objectName(), object), object);
    }
}

// Mode is ignored, and each call parses the scheme afresh in a wrapper of its own.
void ApplyLookAndFeel(QWidget *form, int) {
    TLookAndFeelWrapper wrapper;
    wrapper.Apply(form);
}

// Only the TFlatButton and TFlatSpeedButton entries are read; a missing entry or an unknown colour
// leaves light grey and no font-family.
QString LookAndFeelStyleSheet() {
    TLookAndFeelWrapper wrapper;
    wrapper.LoadScheme(LookAndFeelScheme());
    const auto rule = [&](const char *selector, const char *key) {
        QColor color = Qt::lightGray;
        QString font;
        const auto it = wrapper.Entries().find(QString::fromLatin1(key));
        if (it != wrapper.Entries().end()) {
            for (const QString &line : it->second) {
                // section keeps everything after the first '=' as the value.
                const QString name = line.section(u'=', 0, 0), value = line.section(u'=', 1);
                if (name == QLatin1String("Color"))
                    if (const std::optional<platform::TColor> c = ColorFromName(value))
                        color = ColorToQColor(*c);
                if (name == QLatin1String("Font.Name"))
                    font = value;
            }
        }
        const QString sel = QString::fromLatin1(selector);
        // All shades come from one base colour: border darker(140), hover lighter(112), pressed or
        // checked darker(112), and disabled lighter(125) with a lighter(110) border, each written
        // as a #rrggbb name.
        return sel + QStringLiteral(" { background: %1; color: black; border: 1px solid %2; padding: 3px 10px;%3 }")
                         .arg(color.name(), color.darker(140).name(),
                              font.isEmpty() ? QString() : QStringLiteral(" font-family: \"%1\";").arg(font)) +
               sel + QStringLiteral(":hover { background: %1; }").arg(color.lighter(112).name()) +
               sel + QStringLiteral(":pressed, ") + sel + QStringLiteral(":checked { background: %1; }").arg(color.darker(112).name()) +
               sel + QStringLiteral(":disabled { background: %1; color: #A0A0A0; border-color: %2; }")
                         .arg(color.lighter(125).name(), color.lighter(110).name());
    };
    return rule("QPushButton", "TFlatButton") + u'\n' + rule("QToolButton", "TFlatSpeedButton");
}

// The style sheet is set only when a QApplication exists; locking keeps ApplyLookAndFeel as the
// form procedure for the rest of the run, because later SetFormSetupHook calls are ignored.
void InstallLookAndFeel() {
    if (qApp != nullptr)
        qApp->setStyleSheet(LookAndFeelStyleSheet());
    SetFormSetupHook(ApplyLookAndFeel);
    LockFormSetupHook(ApplyLookAndFeel);
    SetScalePercentProvider(GetScreenScalePercent);
}

}  // namespace ui
