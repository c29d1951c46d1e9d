/*
 * Writes the interactive form: widget annotations for push buttons and radio buttons, their radio
 * groups, and the /AcroForm object with its font resources. Each widget's Save first draws its two
 * appearance form pages through SaveAppearances and its Paint, which also sets the caption font's
 * resource name. It then opens the widget object with SaveWidgetStart, writes its entries and ends
 * with the action entries. Radio groups add themselves to the form's group list when saved, so
 * they must be saved before the form, which writes a font dictionary object and then the form
 * object.
 */
#include "pdf/writer/pdf_controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/numeric.h"
#include "pdf/writer/pdf_exception.h"
#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/page_document.h"
#include "pdf/writer/writer_encryption.h"
#include "pdf/writer/writer_fonts.h"

namespace pdfwriter {

namespace {

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

std::string Upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 out of toupper's undefined negative range.
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The colour with each component times Factor (at most 255), as fill components.
void SetFill(TPDFPage &page, std::uint32_t color, double factor = 1) {
    // Each byte is scaled, capped at 255 and mapped to 0..1: with factor 1.4 a byte of 200 gives
    // 280, capped to 255, so 1.0, while factor 0.6 gives 120/255.
    auto part = [&](int shift) { return std::min(255.0, (color >> shift & 0xFF) * factor) / 255; };
    page.SetRGBFillColor(part(0), part(8), part(16));
}

void SetStroke(TPDFPage &page, std::uint32_t color, double factor = 1) {
    auto part = [&](int shift) { return std::min(255.0, (color >> shift & 0xFF) * factor) / 255; };
    page.SetRGBStrokeColor(part(0), part(8), part(16));
}

// The widget's flag for /F: printable.
constexpr std::uint8_t kPrint = 4;

}  // namespace

// ---- controls ----

TPDFControl::TPDFControl(TPDFPage *page, const std::string &name, bool formField)
    : TPDFCustomAnnotation(page), Name(name) {
    // Widgets start printable with a black border; only with formField does the control join the
    // form's field list, and push and radio buttons pass false.
    Flags = kPrint;
    Color = 0;
    if (formField) Owner->Document().AcroForm().Fields.Add(this);
}

// The action is numbered through the document's list; the slot keeps only the last action set for
// it.
void TPDFControl::SetAction(TSlot slot, TPDFAction &action) {
    Owner->Document().AppendAction(action);
    Actions[slot] = &action;
}

std::string TPDFControl::CalcActions() const {
    std::string text;
    // Slot kAction becomes /A outside /AA, which is why kKeys starts with an empty key and the
    // loop starts at kOnEnter.
    if (Actions[kAction]) text += "/A " + ref(Actions[kAction]->ObjectNumber) + "\r\n";
    text += "/AA <<";
    // The sixth action is the mouse-up event: a key of its own, not a second /D.
    static constexpr const char *kKeys[] = {"", "/E ", "/X ", "/D ", "/Bl ", "/U "};
    // The /AA dictionary is left open so an input control can append its own keys; the widget's
    // Save closes it with the ">>" it adds.
    for (int slot = kOnEnter; slot < kSlotCount; ++slot)
        if (Actions[slot]) text += kKeys[slot] + ref(Actions[slot]->ObjectNumber);
    return text;
}

std::string TPDFInputControl::CalcActions() const {
    // The base text ends inside the open /AA dictionary, so these four keys land in it.
    std::string text = TPDFControl::CalcActions();
    const std::pair<const char *, TPDFAction *> more[] = {
        {"/K ", OnKeyPress}, {"/F ", OnFormat}, {"/V ", OnValidate}, {"/C ", OnCalculate}};
    for (const auto &[key, action] : more)
        if (action) text += key + ref(action->ObjectNumber);
    return text;
}

TPDFControl::TAppearances TPDFControl::SaveAppearances(const std::function<void(TPDFPage &, TPDFPage &)> &paint) {
    // The casts to double keep Right - Left from overflowing when SetRect clamped a corner to the
    // integer range; the size in PDF units is scaled by the page's Factor for the Dev setters.
    auto page = [this] {
        auto p = std::make_unique<TPDFPage>(Owner->Document());
        p->SetIsForm(true);
        p->DevSetWidth(platform::RoundToInt((static_cast<double>(Right) - Left) * p->Factor()));
        p->DevSetHeight(platform::RoundToInt((static_cast<double>(Top) - Bottom) * p->Factor()));
        return p;
    };
    TAppearances pages{page(), page()};
    // Both pages are drawn and then saved before the widget object opens, so their page numbers
    // exist for /AP and no objects nest.
    paint(*pages.first, *pages.second);
    pages.first->Save();
    pages.second->Save();
    return pages;
}

std::string TPDFControl::Literal(const std::string &text) const {
    // Strings are encrypted for the widget's number, so Literal text belongs only inside this
    // widget's object.
    return Owner->Document().LiteralString(text, ObjectNumber);
}

std::string TPDFControl::Colour(std::uint32_t color) const {
    // Red is the low byte: 0x0000FF gives components 1, 0 and 0.
    return FormatPDFFloat((color & 0xFF) / 255.0) + " " + FormatPDFFloat((color >> 8 & 0xFF) / 255.0) + " " +
           FormatPDFFloat((color >> 16 & 0xFF) / 255.0);
}

void TPDFControl::SaveWidgetStart() {
    TPDFPageDocument &document = Owner->Document();
    // The object is left open: each Save adds its keys, then closes the dictionary and the object.
    document.StartObj(ObjectNumber);
    document.WriteStr("/Type /Annot");
    document.WriteStr("/Subtype /Widget");
    document.WriteStr("/Rect [" + std::to_string(Left) + " " + std::to_string(Bottom) + " " + std::to_string(Right) + " " +
                      std::to_string(Top) + "]");
    document.WriteStr("/P " + ref(Owner->PageNumber()));
}

std::string TPDFControl::DefaultAppearance(const std::string &size) const {
    // Relies on FontResourceName, which Paint sets, so the appearances must be drawn first; with
    // resource name F1 and size 8 the text reads /F1 8 Tf, the font colour and rg.
    return "/DA " + Literal("/" + FontResourceName + " " + size + " Tf " + Colour(Font->Color) + " rg");
}

// ---- push button ----

void TPDFButton::Paint(TPDFPage &normal, TPDFPage &down) {
    // The normal and down faces are drawn by the same steps; only the bevel and the caption box
    // differ.
    for (TPDFPage *page : {&normal, &down}) {
        const double w = page->DevGetWidth(), h = page->DevGetHeight();
        const bool pressed = page == &down;
        SetFill(*page, BackgroundColor);
        if (!pressed) {
            // A raised face: the lower right band darker, the upper left one lighter.
            SetFill(*page, BackgroundColor, 0.6);
            // Each band is 1 unit wide, between 0.5 and 1.5 units in from the edges.
            page->DevMoveTo(w - 0.5, 0.5);
            page->DevLineTo(w - 0.5, h - 0.5);
            page->DevLineTo(0.5, h - 0.5);
            page->DevLineTo(1.5, h - 1.5);
            page->DevLineTo(w - 1.5, h - 1.5);
            page->DevLineTo(w - 1.5, 1.5);
            page->ClosePath();
            page->Fill();
            // Factor 1.4 lightens and may cap at 255, so a white background stays white.
            SetFill(*page, BackgroundColor, 1.4);
            page->DevMoveTo(0.5, h - 0.5);
            page->DevLineTo(0.5, 0.5);
            page->DevLineTo(w - 0.5, 0.5);
            page->DevLineTo(w - 1.5, 1.5);
            page->DevLineTo(1.5, 1.5);
            page->DevLineTo(1.5, h - 1.5);
            page->ClosePath();
            page->Fill();
            SetFill(*page, BackgroundColor);
            page->DevRectangle(1.5, 1.5, w - 1.5, h - 1.5);
            page->Fill();
        } else {
            // The pressed face is flat, and the bevel edges get the swapped shades as 1-unit
            // lines: 1.4 where the raised face had 0.6, and the reverse.
            page->DevRectangle(0, 0, w, h);
            page->Fill();
            page->DevSetLineWidth(1);
            SetStroke(*page, BackgroundColor, 1.4);
            page->DevMoveTo(w - 0.5, 0.5);
            page->DevLineTo(w - 0.5, h - 0.5);
            page->DevLineTo(0.5, h - 0.5);
            page->Stroke();
            SetStroke(*page, BackgroundColor, 0.6);
            page->DevMoveTo(0.5, h - 0.5);
            page->DevLineTo(0.5, 0.5);
            page->DevLineTo(w - 0.5, 0.5);
            page->Stroke();
        }
        // The 1-unit border in the control's Color is drawn last, over both faces.
        page->DevSetLineWidth(1);
        SetStroke(*page, Color);
        page->DevRectangle(0.5, 0.5, w - 0.5, h - 0.5);
        page->Stroke();
        SetFill(*page, Font->Color);
        page->SetActiveFont(Font->Name, Font->Style, Font->Size);
        // The down face's caption box is 2 units shorter, so its caption sits shifted against the
        // normal face.
        page->DevTextBox(0, 0, w, pressed ? h - 2 : h, Caption, 1, 1);
    }
    // Taken from the normal page's active font, and left unchanged when that page has none.
    if (normal.CurrentFont()) FontResourceName = normal.CurrentFont()->ResourceName;
}

void TPDFButton::Save() {
    TPDFPageDocument &document = Owner->Document();
    const TAppearances pages = SaveAppearances([this](TPDFPage &a, TPDFPage &b) { Paint(a, b); });
    const TPDFPage &normal = *pages.first, &down = *pages.second;
    // Fonts the normal face used join the form's font list, which the form's Save writes into /DR;
    // AddFont skips duplicates.
    for (TPDFWriterFont *font : normal.UsedFonts()) document.AcroForm().AddFont(*font);
    SaveWidgetStart();
    document.WriteStr("/MK <</CA " + Literal(Caption) + " /BC [" + Colour(Color) + " ] /BG [" + Colour(BackgroundColor) +
                      " ]>>");
    document.WriteStr(DefaultAppearance(std::to_string(Font->Size)));
    document.WriteStr("/BS <</W 1 /S /B>>");
    document.WriteStr("/T " + Literal(Name));
    document.WriteStr("/FT /Btn");
    if (!Hint->Caption.empty()) {
        // A tooltip with Charset above 2 is written as Unicode hex encrypted for this object;
        // otherwise it is a literal string.
        if (Hint->Charset > 2)
            document.WriteStr("/TU <" +
                              EncryptHexString(document.Encryption(), StrToUnicodeHex(Hint->Caption, Hint->Charset),
                                               ObjectNumber) +
                              ">");
        else
            document.WriteStr("/TU " + Literal(Hint->Caption));
    }
    document.WriteStr("/F " + std::to_string(GetFlags()));
    // 65536 marks a push button, Required adds 2 and ReadOnly 1, so a required read-only button
    // gives 65539.
    document.WriteStr("/Ff " + std::to_string(65536 + (Required ? 2 : 0) + (ReadOnly ? 1 : 0)));
    document.WriteStr("/H /P");
    // /N and /D refer to the two form pages saved by SaveAppearances, which stay alive in pages.
    document.WriteStr("/AP <</N " + ref(normal.PageNumber()) + " /D " + ref(down.PageNumber()) + ">>");
    // The ">>" closes the /AA dictionary that CalcActions leaves open; CloseHObj then closes the
    // widget's dictionary.
    document.WriteStr(CalcActions() + ">>");
    document.CloseHObj();
    document.CloseObj();
}

// ---- radio buttons ----

TPDFRadioButton::TPDFRadioButton(TPDFPage *page, const std::string &name)
    : TPDFInputControl(page, name, false), group_(&page->Document().CreateRadioGroup(name)) {
    // The button joins its group before its default export value is made, so the count includes
    // it: the first button named R gets R1, the second R2.
    group_->Controls.Add(this);
    BackgroundColor = 0xFFFFFF;
    // exportValue_ is still empty here, so the empty value takes the default and does not raise.
    SetExportValue("");
}

void TPDFRadioButton::SetExportValue(const std::string &value) {
    std::string v = value;
    // Blanks would end the PDF name written after /AS and in /AP, hence the underscores.
    std::replace(v.begin(), v.end(), ' ', '_');
    // An empty value only makes a default for a button that has no value yet.
    if (v.empty()) {
        if (!exportValue_.empty()) throw TPDFException("Cannot set empty export value for radiobutton");
        exportValue_ = Name + std::to_string(group_->Controls.GetCount());
        return;
    }
    for (int i = 0; i < group_->Controls.GetCount(); ++i) {
        const auto &other = static_cast<const TPDFRadioButton &>(group_->Controls.GetControl(i));
        // The comparison ignores case and skips this button, so setting its own value again
        // passes, while "Yes" against another button's "YES" raises.
        if (&other != this && Upper(other.exportValue_) == Upper(v))
            throw TPDFException("In this radiogroup such exportvalue present");
    }
    exportValue_ = v;
}

void TPDFRadioButton::Paint(TPDFPage &on, TPDFPage &off) {
    for (TPDFPage *page : {&on, &off}) {
        const double w = page->DevGetWidth(), h = page->DevGetHeight();
        SetFill(*page, BackgroundColor);
        SetStroke(*page, Color);
        page->DevSetLineWidth(1);
        // A radius of h/2 - 0.5 keeps the 1-unit stroke inside the page; the inner dot of radius
        // h/4 - 0.5 marks only the on face.
        page->DevCircle(w / 2, h / 2, h / 2 - 0.5);
        page->FillAndStroke();
        if (page == &on) {
            SetFill(*page, Font->Color);
            page->DevCircle(w / 2, h / 2, h / 4 - 0.5);
            page->Fill();
        }
    }
    // The caption's bullet is ZapfDingbats' "l".
    TPDFWriterFont &dingbats = Owner->Document().Fonts().GetFontByInfo("ZapfDingbats", 0, false);
    // The widget's /DA names this resource, and marking it used and adding it to the form puts it
    // into /DR.
    FontResourceName = dingbats.ResourceName;
    dingbats.Used = true;
    Owner->Document().AcroForm().AddFont(dingbats);
}

void TPDFRadioButton::Save() {
    TPDFPageDocument &document = Owner->Document();
    const TAppearances pages = SaveAppearances([this](TPDFPage &a, TPDFPage &b) { Paint(a, b); });
    const TPDFPage &on = *pages.first, &off = *pages.second;
    SaveWidgetStart();
    // /AS names the shown state, which must match a key of the /AP dictionaries below: the export
    // value when selected, Off otherwise.
    document.WriteStr(Selected ? "/AS /" + exportValue_ : std::string("/AS /Off"));
    document.WriteStr("/MK <</CA " + Literal("l") + " /AC " + Literal("\xFE\xFF") + "/RC " + Literal("\xFE\xFF") +
                      " /BC [" + Colour(Color) + " ] /BG [" + Colour(BackgroundColor) + " ]>>");
    // Size 0 in /DA asks the reader to size the text automatically.
    document.WriteStr(DefaultAppearance("0"));
    document.WriteStr("/F " + std::to_string(GetFlags()));
    document.WriteStr("/Parent " + ref(group_->ObjectNumber));
    // One state dictionary, mapping the export value to the on page and Off to the off page,
    // serves both the normal and the down appearance.
    const std::string states = "/" + exportValue_ + " " + ref(on.PageNumber()) + " /Off  " + ref(off.PageNumber());
    document.WriteStr("/AP <</N << " + states + " >> /D << " + states + " >> >>");
    document.WriteStr("/H /T");
    document.WriteStr(CalcActions() + ">>");
    document.CloseHObj();
    document.CloseObj();
}

// ---- groups and the form ----

TPDFRadioGroup::TPDFRadioGroup(TPDFPageDocument &document, std::string name)
    : Document(document), ObjectNumber(document.AllocObjectNumber()), Name(std::move(name)) {}

void TPDFRadioGroup::Save() {
    // Saving is what enters the group into the form's list, so each group must be saved before
    // TPDFAcroForm::Save, and Empty() counts only saved groups.
    Document.AcroForm().RadioGroups.push_back(this);
    Document.StartObj(ObjectNumber);
    Document.WriteStr("/FT /Btn");
    Document.WriteStr("/T " + Document.LiteralString(Name, ObjectNumber));
    for (int i = 0; i < Controls.GetCount(); ++i) {
        const auto &button = static_cast<const TPDFRadioButton &>(Controls.GetControl(i));
        // Only the first selected button sets /V and /DV; with none selected the group has no
        // value.
        if (!button.Selected) continue;
        Document.WriteStr("/V /" + button.ExportValue());
        Document.WriteStr("/DV /" + button.ExportValue());
        break;
    }
    std::string kids = "/Kids [";
    for (int i = 0; i < Controls.GetCount(); ++i) kids += ref(Controls.GetControl(i).ObjectNumber) + " ";
    Document.WriteStr(kids + "]");
    // 32768 marks radio buttons, and 16384 is added for any count but one. For two buttons with
    // the first required: 32768 + 16384 + 2 = 49154.
    int flags = 32768 + (Controls.GetCount() != 1 ? 16384 : 0);
    if (Controls.GetCount() > 0) {
        const TPDFControl &first = Controls.GetControl(0);
        // Required and read-only come from the first button only.
        flags += (first.Required ? 2 : 0) + (first.ReadOnly ? 1 : 0);
    }
    Document.WriteStr("/Ff " + std::to_string(flags));
    Document.CloseHObj();
    Document.CloseObj();
}

void TPDFAcroForm::AddFont(TPDFWriterFont &font) {
    // Fonts are compared by address, so each is listed once.
    if (std::find(Fonts.begin(), Fonts.end(), &font) == Fonts.end()) Fonts.push_back(&font);
}

void TPDFAcroForm::Clear() {
    Fields.Clear();
    Fonts.clear();
    RadioGroups.clear();
    // A zero number makes the next Save's StartObj give the form a fresh number.
    ObjectNumber = 0;
}

void TPDFAcroForm::Save() {
    if (Empty()) return;
    // Zero lets StartObj number the font dictionary object, which /DR below refers to.
    int fontsNumber = 0;
    document_.StartObj(fontsNumber);
    std::string fonts = "/Font <<";
    for (TPDFWriterFont *font : Fonts) {
        // -1 means the font has no number yet; one is given here so the reference carries a
        // number.
        if (font->ObjectNumber == -1) font->ObjectNumber = document_.AllocObjectNumber();
        fonts += "/" + font->ResourceName + " " + ref(font->ObjectNumber) + " ";
    }
    document_.WriteStr(fonts + ">>");
    document_.CloseHObj();
    document_.CloseObj();
    // The form object opens only after the font object is closed, since objects are written one
    // after another.
    document_.StartObj(ObjectNumber);
    std::string fields = "/Fields [";
    for (int i = 0; i < Fields.GetCount(); ++i) fields += ref(Fields.GetControl(i).ObjectNumber) + " ";
    for (TPDFRadioGroup *group : RadioGroups) fields += ref(group->ObjectNumber) + " ";
    document_.WriteStr(fields + "]");
    document_.WriteStr("/DR " + ref(fontsNumber));
    std::string calculated = "/CO [";
    // /CO lists, in field order, the input controls that have a calculate action.
    for (int i = 0; i < Fields.GetCount(); ++i)
        if (const auto *input = dynamic_cast<const TPDFInputControl *>(&Fields.GetControl(i)); input && input->OnCalculate)
            calculated += ref(input->ObjectNumber) + " ";
    document_.WriteStr(calculated + "]");
    document_.CloseHObj();
    document_.CloseObj();
}

}  // namespace pdfwriter
