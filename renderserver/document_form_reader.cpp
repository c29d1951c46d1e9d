#include "renderserver/document_form_reader.h"

#include "pdf/writer/form_filling.h"
#include "platform/safe_write.h"
#include "renderserver/document_objects.h"

#include <sys/stat.h>

#include <map>

namespace renderserver {

namespace {

// Both names lead to one file (the target need not exist).
bool SameFile(const std::string &a, const std::string &b)
{
    // If either stat fails, for example because the target does not exist yet, the two are not the
    // same file, and the save is not treated as in place.
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

foundation::DocumentForm ReadDocumentForm(pdf::TSmartPDFDocument &document, const std::string &path)
{
    foundation::DocumentForm form;
    // Without a form there is nothing to tell, whatever would keep one from being filled.
    if (!document.Catalog() || !document.Catalog()->GetValue("AcroForm")) return form;
    std::unique_ptr<pdfwriter::TPDFFormFilling> filling;
    try {
        filling = std::make_unique<pdfwriter::TPDFFormFilling>(path);
    } catch (const std::exception &error) {
        // A file that cannot be opened for filling is reported as unfillable text with no fields.
        form.unfillable = error.what();
        return form;
    }
    form.xfaOnly = filling->XfaOnly();
    form.inPlaceRefusal = filling->InPlaceRefusal();
    // Caches each page's lookup by number, so widgets spread over the same pages resolve each page
    // once.
    std::map<int, PageOf> pages;
    for (const pdfwriter::TFormField &f : filling->Fields()) {
        // Fields past MaxFormFields are dropped, and likewise choices past MaxFormChoices.
        if (static_cast<int>(form.fields.size()) >= foundation::MaxFormFields) break;
        foundation::FormFieldInfo info;
        info.name = f.Name;
        info.kind = static_cast<foundation::FormFieldKind>(f.Kind);
        info.values = f.Values;
        for (const pdfwriter::TFormChoice &c : f.Choices) {
            if (static_cast<int>(info.choices.size()) >= foundation::MaxFormChoices) break;
            info.choices.push_back({c.Export, c.Display});
        }
        for (const pdfwriter::TFormWidget &w : f.Widgets) {
            auto found = pages.find(w.Page);
            if (found == pages.end()) found = pages.emplace(w.Page, FindPage(document, w.Page)).first;
            // A widget whose page cannot be found is left out, while the field is still listed.
            if (!found->second.dict) continue;
            // RectOnPage measures from the visible box's left and top edges. Example: box x1 = 0
            // and y2 = 842 with a widget at 100,700 to 200,720 gives 100,122 to 200,142.
            info.widgets.push_back({w.Page, found->second.geometry, RectOnPage(found->second.box, w.X0, w.Y0, w.X1, w.Y1),
                                    w.OnState});
        }
        info.fontSize = f.FontSize;
        info.align = static_cast<foundation::FormAlign>(f.Align);
        info.maxLength = f.MaxLength;
        info.readOnly = f.ReadOnly, info.multiline = f.Multiline, info.password = f.Password;
        info.multiSelect = f.MultiSelect, info.editable = f.Editable, info.computed = f.Computed;
        form.fields.push_back(std::move(info));
    }
    return form;
}

DocumentAnswer SaveDocumentForm(const std::string &path, const foundation::FormSave &save)
{
    try {
        // Stamped before anything is read, so WriteBeside can refuse through Unchanged if the file
        // changed in between.
        const platform::TFileStamp before = platform::StampOf(path);
        const bool inPlace = SameFile(path, save.target);
        pdfwriter::TPDFFormFilling form(path);
        if (inPlace) {
            // The refusal matters only in place; saving to another target goes ahead.
            if (std::string refusal = form.InPlaceRefusal(); !refusal.empty())
                return {foundation::WriteFormSaveResult({false, std::move(refusal)}), {}};
        }
        for (const foundation::FormSave::Change &change : save.changes) form.SetValue(change.field, change.values);
        const std::string tail = form.Finish();
        // In place with nothing to append, the file already holds the values, so success is
        // answered without writing.
        if (inPlace && tail.empty()) return {foundation::WriteFormSaveResult({true, {}}), {}};
        platform::TSafeWrite how;
        // The target is built from the first OriginalSize bytes of path followed by tail. Writing
        // in place always replaces.
        how.Replace = inPlace || save.replace;
        how.PrefixFile = path;
        how.PrefixLength = form.OriginalSize();
        how.Unchanged = &before;
        platform::WriteBeside(save.target, tail, how);
        return {foundation::WriteFormSaveResult({true, {}}), {}};
    } catch (const std::exception &error) {
        // Any failure while opening, filling or writing becomes errorText with empty bytes.
        return {{}, error.what()};
    }
}

}  // namespace renderserver
