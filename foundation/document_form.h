#pragma once

#include "foundation/document_protocol.h"

#include <optional>
#include <string>
#include <vector>

// A document's form as the render server reads it for the explorer, and the values the explorer
// asks it to save. The server reads and writes the PDF; the explorer only shows the fields and
// keeps what the user typed.
namespace foundation {

enum class FormFieldKind : std::int32_t { Text = 0, CheckBox = 1, Radio = 2, ListBox = 3, ComboBox = 4 };
enum class FormAlign : std::int32_t { Left = 0, Center = 1, Right = 2 };

// A form holds at most this many fields and choices in a reply; a file with more is cut.
inline constexpr int MaxFormFields = 5000;
inline constexpr int MaxFormChoices = 5000;

struct FormWidget {
    int page = 0;  // 1-based
    PageGeometry geometry;
    DocRect box;          // on the page as DocRect says: from the page box's top-left corner
    std::string onState;  // check box and radio: the state this widget shows when on
    bool operator==(const FormWidget &) const = default;
};

struct FormChoice {
    std::string exportValue, display;
    bool operator==(const FormChoice &) const = default;
};

struct FormFieldInfo {
    std::string name;
    FormFieldKind kind = FormFieldKind::Text;
    // Text, combo box: one text; check box, radio: the state on, or "Off"; list: the exports chosen.
    std::vector<std::string> values;
    std::vector<FormChoice> choices;
    std::vector<FormWidget> widgets;
    double fontSize = 0;  // points; 0: fitted to the widget
    FormAlign align = FormAlign::Left;
    int maxLength = 0;    // 0: no limit
    bool readOnly = false, multiline = false, password = false, multiSelect = false, editable = false;
    bool computed = false;  // a script of the form would compute or format the value
    bool operator==(const FormFieldInfo &) const = default;
};

struct DocumentForm {
    std::vector<FormFieldInfo> fields;  // in the file's order: the order of Tab
    bool xfaOnly = false;               // described by XFA alone: nothing to fill here
    // Why the file itself is never written (a signature, an e-invoice); "" when it may be.
    std::string inPlaceRefusal;
    // Why the form cannot be filled at all (encrypted, damaged); "" when it can.
    std::string unfillable;
    bool operator==(const DocumentForm &) const = default;
};

std::string WriteDocumentForm(const DocumentForm &form);
std::optional<DocumentForm> ReadDocumentForm(const std::string &bytes);

// What a save request carries: the fields changed (by their index in DocumentForm::fields) with
// their values, and the file to write (the document itself, or a copy).
struct FormSave {
    struct Change {
        int field = 0;
        std::vector<std::string> values;
        bool operator==(const Change &) const = default;
    };
    std::vector<Change> changes;
    std::string target;
    // The target may be replaced when it is another file (the user agreed).
    bool replace = false;
    bool operator==(const FormSave &) const = default;
};

// The save request's values travel in the start request, so they stay below the frame's cap.
inline constexpr std::size_t MaxFormSaveBytes = 256 * 1024;
std::string WriteFormSave(const FormSave &save);
std::optional<FormSave> ReadFormSave(const std::string &bytes);

// The save's reply: written, or refused in place with the reason (the explorer offers
// "Speichern unter"). Other failures come back as the request's error text.
struct FormSaveResult {
    bool saved = false;
    std::string refusal;
    bool operator==(const FormSaveResult &) const = default;
};
std::string WriteFormSaveResult(const FormSaveResult &result);
std::optional<FormSaveResult> ReadFormSaveResult(const std::string &bytes);

}  // namespace foundation
