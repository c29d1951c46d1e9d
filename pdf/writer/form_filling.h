#pragma once

// Filling in a PDF's interactive form: its fields as the file lists them, and their new values
// appended as an incremental update, each changed field with appearances of its own so that every
// reader shows the values without redrawing the form itself. No script of the form runs; fields
// that compute or format their value are not recomputed.
//
//   TPDFFormFilling form("in.pdf");             // raises TPDFException with the reason
//   form.SetValue(0, {"Müller"});               // field 0: a text field
//   std::string tail = form.Finish();           // append to a copy of in.pdf's bytes
//
// The original is read while the object lives; it is never written to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pdfwriter {

enum class TFormFieldKind : std::uint8_t { Text, CheckBox, Radio, ListBox, ComboBox };
enum class TFieldAlign : std::uint8_t { Left, Center, Right };

// Where a field shows: a page (1-based) and the widget's rectangle in the page's user space
// (x0 <= x1, y0 <= y1), as its Rect says.
struct TFormWidget {
    int Page = 0;
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    // For a check box or radio button: the state this widget shows when it is on.
    std::string OnState;
    bool operator==(const TFormWidget &) const = default;
};

struct TFormChoice {
    std::string Export;   // the value the field stores
    std::string Display;  // what the list shows
    bool operator==(const TFormChoice &) const = default;
};

struct TFormField {
    std::string Name;  // the full name, its parts joined by '.', UTF-8
    TFormFieldKind Kind = TFormFieldKind::Text;
    // Text and combo box: one text; check box and radio: the state that is on, or "Off"; list box:
    // the exports chosen.
    std::vector<std::string> Values;
    std::vector<TFormChoice> Choices;  // list and combo box
    std::vector<TFormWidget> Widgets;  // in the file's order; only those on a page
    double FontSize = 0;               // from the default appearance; 0: fitted to the widget
    TFieldAlign Align = TFieldAlign::Left;
    int MaxLength = 0;                 // 0: no limit
    bool ReadOnly = false, Multiline = false, Password = false, MultiSelect = false, Editable = false;
    // The form computes or formats its value with a script, which never runs here.
    bool Computed = false;
    bool operator==(const TFormField &) const = default;
};

// Field trees past these are cut: a file may hold any number of fields, nested any deep.
inline constexpr int kMaxFormFields = 5000;
inline constexpr int kMaxFormDepth = 32;

class TPDFFormFilling {
public:
    // Reads the file and its form. Raises TPDFException when the file cannot be updated (not
    // readable, no PDF, encrypted, a damaged cross-reference table), as the incremental update does.
    explicit TPDFFormFilling(const std::string &path);
    ~TPDFFormFilling();
    TPDFFormFilling(const TPDFFormFilling &) = delete;
    TPDFFormFilling &operator=(const TPDFFormFilling &) = delete;

    // The fields that take a value (text, check box, radio, list, combo), in the file's order.
    const std::vector<TFormField> &Fields() const;
    // The form is described by XFA alone: it has no fields of its own to fill.
    bool XfaOnly() const;
    // Why the file itself must not be changed (a signature, an e-invoice), or "".
    std::string InPlaceRefusal() const;
    std::size_t OriginalSize() const;

    // The new value of field index (see TFormField::Values). Raises TPDFException for a bad
    // index, a read-only field, or a state or choice the field does not have; a text longer than
    // the field's limit is cut to it.
    void SetValue(int index, std::vector<std::string> values);
    // The bytes to append: the changed fields, their widgets with new appearances, the
    // cross-reference section. Empty when no value changed. Call once.
    std::string Finish();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// The value as a PDF text string: PDFDocEncoding where it holds every character, else UTF-16BE
// with its byte order mark.
std::string EncodePDFTextString(const std::string &utf8);

}  // namespace pdfwriter
