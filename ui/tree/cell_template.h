#pragma once

// Cell templates: mini-HTML with field references "[FIELD]" or "[FIELD=Func]", where Func is a
// format function registered by name. A row of a file list is its template evaluated on the
// row's record.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace foundation {
class TDataSet;
class TField;
}  // namespace foundation

namespace ui {

class TVTSCustomDataLink;

// Gives the text of a field reference: (Link, Field, Width, Value, out Text). Width is the
// caller's width measure (the tree passes how many characters fit a cell). The text is
// mini-HTML: a function escapes every outside value it puts in (HtmlQuote).
using TFormatFunc = std::function<void(TVTSCustomDataLink *link, foundation::TField &field, int width, int value,
                                       QString &text)>;

// A registered format function; Link none means every link.
struct TFormatFuncItem {
    QString Name;
    TFormatFunc Callback;
    TVTSCustomDataLink *Link = nullptr;
    int Value = 0;
};

// One piece of a parsed template: literal text, or a field with its format function (or none).
struct TTemplate {
    QString Text;
    foundation::TField *Field = nullptr;
    TFormatFunc Callback;
    int Value = 0;
    bool Reference = false;
};
using TTemplatePieces = std::vector<TTemplate>;

// Appends a function to the process-wide registry (which starts with "FormatDatetime",
// "FormatDate", "FormatTime" and "StripTagsFunc") and returns its item. Main thread only.
TFormatFuncItem *RegisterFormatFunc(TVTSCustomDataLink *link, const QString &name, TFormatFunc callback,
                                    int value = 0);
// Removes and frees Item; nothing when it is not registered.
void UnregisterFormatFunc(TFormatFuncItem *item);

// Fills an empty piece list from Template; a list with pieces is left alone. A reference to a
// field the dataset lacks raises its field-not-found error; without a dataset references give
// nothing.
void ParseTemplate(TVTSCustomDataLink *link, TTemplatePieces &pieces, const QString &templ,
                   foundation::TDataSet *dataSet);
// The text of the current record (parsing first when Pieces is empty). Plain field values are
// escaped fully ("&", "<", ">"): file names may hold them; format functions escape their own.
QString EvaluateTemplate(TVTSCustomDataLink *link, TTemplatePieces &pieces, const QString &templ,
                         foundation::TDataSet *dataSet, const QString &fieldName, int width);

// " & " and blank-quote-blank become entities, and § ‰ ® © ¶ ™ their named entities.
QString EscapeHtmlEntities(const QString &text);

}  // namespace ui
