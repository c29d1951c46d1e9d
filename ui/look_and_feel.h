#pragma once

// The program's one look: a fixed scheme of property assignments (fonts Tahoma, white panels,
// gold flat buttons, gradient menus) applied by property name to a form and everything it owns,
// reached through the form set-up hook that every form calls when it is created.

#include "platform/color.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace ui {

// The hook every form calls (Mode is the form's own).
using FormSetupProc = std::function<void(QWidget *form, int mode)>;
// Stores the procedure unless the hook is locked.
void SetFormSetupHook(FormSetupProc proc);
// Stores the procedure and locks the hook.
void LockFormSetupHook(FormSetupProc proc);
bool FormSetupHookLocked();
void SetScalePercentProvider(std::function<int()> provider);
// The provider's answer; 100 without one.
int GetScalePercent();
void SetupForm(QWidget *form, int mode);
void DoSetupForm(QWidget *form, int mode);

// Trunc(logical vertical DPI / 96 x 100) of the primary screen, taken once.
int GetScreenScalePercent();
// The colour of a scheme name (clBlack ... clGold, any case).
std::optional<platform::TColor> ColorFromName(const QString &name);

// The scheme as a dictionary: key -> lines "name=value".
class TLookAndFeelWrapper {
public:
    // Lines at CR, LF or NUL; "<>" separates the key from "name=value" parts. The first list of a
    // key wins.
    void LoadScheme(const QString &text);
    // Empties the dictionary, loads the program's scheme and applies it to the form and every
    // object it owns: by class, then by owner class "." object name.
    void Apply(QObject *form);
    const std::map<QString, QStringList> &Entries() const { return entries_; }
    // The key a class answers to: its class name without namespace.
    static QString ClassKey(const QObject *object);
    // Applies one entry to an object.
    void ApplyEntry(const QString &key, QObject *object) const;

private:
    const QStringList *Find(const QString &key, const QObject *object) const;
    std::map<QString, QStringList> entries_;
};

// The program's scheme text (21 lines).
QString LookAndFeelScheme();
// The scheme's buttons as one application style sheet: push buttons as its flat buttons, tool
// buttons as its flat speed buttons (colour and font from the scheme), so every window's buttons
// look alike, the standard dialogs' too.
QString LookAndFeelStyleSheet();
// The set-up procedure: applies the scheme (the DPI adaptation is switched off).
void ApplyLookAndFeel(QWidget *form, int mode);
// Program start: locks the hook to ApplyLookAndFeel and makes GetScreenScalePercent the provider.
void InstallLookAndFeel();

}  // namespace ui
