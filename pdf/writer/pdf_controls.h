#pragma once

// The interactive form of a writer document: widget annotations for push buttons and radio
// buttons, radio groups, and the /AcroForm object that lists the fields and their fonts.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pdf/writer/pdf_annotations.h"

namespace pdfwriter {

class TPDFPage;
class TPDFRadioGroup;
class TPDFObjectWriter;
class TPDFPageDocument;
class TPDFWriterFont;

// The font of a control's caption.
struct TPDFControlFont {
    int Size = 8;
    std::string Name = "Arial";
    std::uint32_t Color = 0;  // red in the low byte
    std::uint8_t Style = 0;   // fsBold, fsItalic, ...
};

// The tooltip of a control (/TU).
struct TPDFControlHint {
    std::string Caption;
    std::uint8_t Charset = 0;
};

// A widget: created on its page, which owns and lists it. The annotation colour is the border's.
class TPDFControl : public TPDFCustomAnnotation {
public:
    // The action slots: /A, then the additional actions entered, exited, pressed, blurred and
    // released (mouse up).
    enum TSlot { kAction, kOnEnter, kOnExit, kOnPress, kOnBlur, kOnRelease, kSlotCount };

    TPDFControl(TPDFPage *page, const std::string &name, bool formField = true);
    // Registers the action with the document and keeps it in the slot.
    void SetAction(TSlot slot, TPDFAction &action);

    bool Required = false, ReadOnly = false;
    std::string Name;
    std::array<TPDFAction *, kSlotCount> Actions{};
    std::uint32_t BackgroundColor = 0xFFFFFF;
    std::unique_ptr<TPDFControlFont> Font = std::make_unique<TPDFControlFont>();
    std::unique_ptr<TPDFControlHint> Hint = std::make_unique<TPDFControlHint>();
    // The caption font's resource name, set when the appearance is drawn.
    std::string FontResourceName;

protected:
    // "/A n 0 R" and the "/AA <<" entries; the caller closes the dictionary.
    virtual std::string CalcActions() const;
    // The two appearances (normal and down, or on and off): form pages of the widget's size, drawn
    // by Paint and saved; their numbers stay valid while the pages live.
    using TAppearances = std::pair<std::unique_ptr<TPDFPage>, std::unique_ptr<TPDFPage>>;
    TAppearances SaveAppearances(const std::function<void(TPDFPage &, TPDFPage &)> &paint);
    std::string Literal(const std::string &text) const;
    std::string Colour(std::uint32_t color) const;
    // The line common to the widgets: "/Type /Annot", "/Subtype /Widget", "/Rect", "/P".
    void SaveWidgetStart();
    std::string DefaultAppearance(const std::string &size) const;
};

// A control that takes input: four more actions (keystroke, format, validate, calculate).
class TPDFInputControl : public TPDFControl {
public:
    using TPDFControl::TPDFControl;
    TPDFAction *OnKeyPress = nullptr, *OnFormat = nullptr, *OnValidate = nullptr, *OnCalculate = nullptr;

protected:
    std::string CalcActions() const override;
};

class TPDFButton : public TPDFControl {
public:
    TPDFButton(TPDFPage *page, const std::string &name) : TPDFControl(page, name, false) {}
    void Save() override;
    virtual void Paint(TPDFPage &normal, TPDFPage &down);
    std::string Caption;
};

class TPDFRadioButton : public TPDFInputControl {
public:
    // Joins the document's radio group of the name (compared in upper case), made when missing.
    TPDFRadioButton(TPDFPage *page, const std::string &name);
    void Save() override;
    virtual void Paint(TPDFPage &on, TPDFPage &off);
    // Blanks become "_"; raises "In this radiogroup such exportvalue present" for a value another
    // button of the group has, "Cannot set empty export value for radiobutton" for an empty value
    // when the button has one; an empty value otherwise gives the name and the group's count.
    void SetExportValue(const std::string &value);
    const std::string &ExportValue() const { return exportValue_; }
    TPDFRadioGroup &Group() const { return *group_; }
    bool Selected = false;

private:
    TPDFRadioGroup *group_;
    std::string exportValue_;
};

// Controls listed, not owned.
class TPDFControls {
public:
    void Add(TPDFControl *control) { controls_.push_back(control); }
    TPDFControl &GetControl(int index) const { return *controls_.at(static_cast<std::size_t>(index)); }
    int GetCount() const { return static_cast<int>(controls_.size()); }
    void Clear() { controls_.clear(); }

private:
    std::vector<TPDFControl *> controls_;
};

class TPDFRadioGroup {
public:
    TPDFRadioGroup(TPDFPageDocument &document, std::string name);
    void Save();
    TPDFControls Controls;
    TPDFPageDocument &Document;
    int ObjectNumber = 0;
    std::string Name;
};

class TPDFAcroForm {
public:
    explicit TPDFAcroForm(TPDFObjectWriter &document) : document_(document) {}
    // The font resource object and the form; nothing when there are no fields and no groups.
    void Save();
    bool Empty() const { return Fields.GetCount() == 0 && RadioGroups.empty(); }
    void Clear();
    void AddFont(TPDFWriterFont &font);

    int ObjectNumber = 0;
    TPDFControls Fields;
    std::vector<TPDFWriterFont *> Fonts;
    std::vector<TPDFRadioGroup *> RadioGroups;

private:
    TPDFObjectWriter &document_;
};

}  // namespace pdfwriter
