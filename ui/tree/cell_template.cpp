/*
 * Turns a cell template into text for the current record. ParseTemplate splits the template into
 * literal pieces and field-reference pieces, binding each reference to a dataset field and, after
 * "=", to a format function found by name. EvaluateTemplate then joins the literals with each
 * field's text. Format functions live in one process-wide registry that is built on first use with
 * four built-ins; an entry may be tied to a link, and lookup ignores case. Field values are
 * HTML-quoted before they go into the text.
 */
#include "ui/tree/cell_template.h"

#include "foundation/dataset/data_set.h"
#include "foundation/str_utils.h"
#include "platform/date_time.h"
#include "platform/qt/qstr.h"
#include "ui/html_escape.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace ui {

namespace {

// Function names are cut to this many characters by mid, so a longer name is compared by its first
// 100 characters only.
constexpr qsizetype kMaxFuncName = 100;

// The date-time of a field in the system's locale. The formats are the class library's
// "ddd dd.mm.yy hh:nn" tokens written for Qt ("MM" month, "mm" minutes).
QString formatDateTime(const foundation::TField &field, const QString &format) {
    // DecodeDateTime splits the field's value into parts that QDate and QTime take directly.
    // QLocale::system supplies the day names for "ddd", and the result is quoted like any other
    // outside value.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    platform::DecodeDateTime(field.AsDateTime(), y, mo, d, h, mi, s, ms);
    return HtmlQuote(QLocale::system().toString(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)), format));
}

// The format pointer is captured as it is, so it must outlive the callback; the string literals
// passed at registration do.
TFormatFunc dateTimeFunc(const char *format) {
    return [format](TVTSCustomDataLink *, foundation::TField &field, int, int, QString &text) {
        text = formatDateTime(field, QString::fromLatin1(format));
    };
}

// Built once, on the first call, as a function-local static. Entries are held by unique_ptr, so an
// item pointer returned by RegisterFormatFunc stays valid while the vector grows. Built-ins have
// Link nullptr and Value 0, so they match every link.
std::vector<std::unique_ptr<TFormatFuncItem>> &registry() {
    static std::vector<std::unique_ptr<TFormatFuncItem>> items = [] {
        std::vector<std::unique_ptr<TFormatFuncItem>> list;
        auto add = [&](const char *name, TFormatFunc callback) {
            list.push_back(std::make_unique<TFormatFuncItem>(
                TFormatFuncItem{QString::fromLatin1(name), std::move(callback), nullptr, 0}));
        };
        add("FormatDatetime", dateTimeFunc("ddd dd.MM.yy hh:mm"));
        add("FormatDate", dateTimeFunc("ddd dd.MM.yy"));
        add("FormatTime", dateTimeFunc("hh:mm"));
        // Tags are removed from the raw field string first, and the remainder is quoted so that a
        // leftover "&" or "<" cannot turn into markup.
        add("StripTagsFunc", [](TVTSCustomDataLink *, foundation::TField &field, int, int, QString &text) {
            std::string plain = field.AsString();
            foundation::StripHtml(plain);
            text = HtmlQuote(platform::toQString(plain));
        });
        return list;
    }();
    return items;
}

// The first match in registration order wins. A name registered again for the same link, or over a
// built-in, is never found while the earlier entry exists.
const TFormatFuncItem *findFunc(TVTSCustomDataLink *link, const QString &name) {
    for (const auto &item : registry())
        if ((item->Link == nullptr || item->Link == link) && item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

// For "Size=FormatDate" the field is "Size" and the function is looked up as "FormatDate". Without
// "=", or with an unknown function name, the piece has no callback and evaluates to the field's
// quoted text. Without a dataset the piece has no field at all and evaluates to nothing.
TTemplate referencePiece(TVTSCustomDataLink *link, const QString &reference, foundation::TDataSet *dataSet) {
    TTemplate piece;
    piece.Reference = true;
    if (!dataSet)
        return piece;
    // Only the first "=" splits, so in "A=B=C" the function name is "B=C".
    const qsizetype eq = reference.indexOf(QLatin1Char('='));
    const QString fieldName = eq < 0 ? reference : reference.left(eq);
    piece.Field = &dataSet->FieldByName(platform::toStdString(fieldName));
    if (eq >= 0)
        if (const TFormatFuncItem *func = findFunc(link, reference.mid(eq + 1, kMaxFuncName))) {
            piece.Callback = func->Callback;
            piece.Value = func->Value;
        }
    return piece;
}

QString fieldText(const foundation::TField &field) { return HtmlQuote(platform::toQString(field.AsString())); }

}  // namespace

// The entry is appended, so any earlier entry of the same name that matches this link shadows it
// in findFunc.
TFormatFuncItem *RegisterFormatFunc(TVTSCustomDataLink *link, const QString &name, TFormatFunc callback, int value) {
    registry().push_back(std::make_unique<TFormatFuncItem>(TFormatFuncItem{name, std::move(callback), link, value}));
    return registry().back().get();
}

// Erasing destroys the unique_ptr and frees the item, so the caller's pointer is dangling
// afterwards. Matching is by address, so a pointer that is not registered removes nothing.
void UnregisterFormatFunc(TFormatFuncItem *item) {
    std::erase_if(registry(), [item](const auto &entry) { return entry.get() == item; });
}

// Example: "[Name] (x)" gives a reference piece for Name and then the literal " (x)". A "[" that
// is never closed leaves the characters gathered after it unused.
void ParseTemplate(TVTSCustomDataLink *link, TTemplatePieces &pieces, const QString &templ,
                   foundation::TDataSet *dataSet) {
    // Pieces serve as a cache: a list that is already filled keeps the fields it was bound to the
    // first time.
    if (!pieces.empty())
        return;
    bool inReference = false;
    QString reference;
    for (const QChar c : templ) {
        // "]" is tested before everything else, so it ends a reference with whatever has been
        // gathered so far.
        if (c == QLatin1Char(']')) {
            pieces.push_back(referencePiece(link, reference, dataSet));
            reference.clear();
            inReference = false;
        } else if (inReference) {
            reference += c;
        } else if (c == QLatin1Char('[')) {
            inReference = true;
        } else {
            // Literal characters in a row share one piece; a literal after a reference starts a
            // new piece.
            if (pieces.empty() || pieces.back().Reference)
                pieces.emplace_back();
            pieces.back().Text += c;
        }
    }
}

QString EvaluateTemplate(TVTSCustomDataLink *link, TTemplatePieces &pieces, const QString &templ,
                         foundation::TDataSet *dataSet, const QString &fieldName, int width) {
    if (pieces.empty())
        ParseTemplate(link, pieces, templ, dataSet);
    // A template that yields no pieces (for example an empty one) falls back to the quoted text of
    // FieldName.
    if (pieces.empty()) {
        if (fieldName.isEmpty() || !dataSet)
            return {};
        return fieldText(dataSet->FieldByName(platform::toStdString(fieldName)));
    }
    QString text;
    for (TTemplate &piece : pieces) {
        if (!piece.Reference) {
            text += piece.Text;
        } else if (piece.Field && piece.Callback) {
            QString part;
            piece.Callback(link, *piece.Field, width, piece.Value, part);
            text += part;
        } else if (piece.Field) {
            text += fieldText(*piece.Field);
        }
    }
    return text;
}

QString EscapeHtmlEntities(const QString &text) {
    static const std::pair<QString, QString> kEntities[] = {
        {QStringLiteral(" & "), QStringLiteral(" &amp; ")},     {QStringLiteral(" \" "), QStringLiteral(" &quot; ")},
        {QStringLiteral("\u00A7"), QStringLiteral("&sect;")},   {QStringLiteral("\u2030"), QStringLiteral("&permil;")},
        {QStringLiteral("\u00AE"), QStringLiteral("&reg;")},    {QStringLiteral("\u00A9"), QStringLiteral("&copy;")},
        {QStringLiteral("\u00B6"), QStringLiteral("&para;")},   {QStringLiteral("\u2122"), QStringLiteral("&trade;")},
    };
    // Only " & " and " \" " with a blank on each side are replaced, so existing entities, tags and
    // "a&b" are left as they are.
    QString out = text;
    for (const auto &[from, to] : kEntities)
        out.replace(from, to, Qt::CaseInsensitive);
    return out;
}

}  // namespace ui
