/*
 * Turns a document's form, a save request and the save's reply into compact JSON and back, with
 * one Write and one Read function for each. Each Read parses through ObjectOf and gives nothing
 * for bytes that are not a JSON object or that fail any check, so a caller never gets a half-read
 * form. Field and widget layouts travel as short positional arrays and a flag word, whose bit
 * positions WriteDocumentForm and ReadDocumentForm must keep alike. ReadFormSave rejects input
 * past MaxFormSaveBytes before parsing it.
 */
#include "foundation/document_form.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>

namespace foundation {

namespace {

// Converts each string as UTF-8 through QString::fromStdString; StringsOf reads the result back.
QJsonArray Strings(const std::vector<std::string> &values)
{
    QJsonArray array;
    for (const std::string &v : values) array.append(QString::fromStdString(v));
    return array;
}

// The strings of an array; nothing when it holds anything else or more than max.
std::optional<std::vector<std::string>> StringsOf(const QJsonValue &value, int max)
{
    // The size is checked before any item is read, so an oversized array costs no copies; an empty
    // array yields an empty vector, not nothing.
    if (!value.isArray() || value.toArray().size() > max) return std::nullopt;
    std::vector<std::string> strings;
    for (const QJsonValue &v : value.toArray()) {
        // One item of another type fails the whole array rather than being skipped.
        if (!v.isString()) return std::nullopt;
        strings.push_back(v.toString().toStdString());
    }
    return strings;
}

// Keeps only an object at the top; an array, a scalar or a parse error all give nothing, and the
// error's detail is not used.
std::optional<QJsonObject> ObjectOf(const std::string &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

// True only for a JSON number that is neither infinite nor NaN; a string or a missing value fails.
bool Finite(const QJsonValue &v) { return v.isDouble() && std::isfinite(v.toDouble()); }

}  // namespace

std::string WriteDocumentForm(const DocumentForm &form)
{
    QJsonArray fields;
    for (const FormFieldInfo &f : form.fields) {
        // Each choice becomes [export, display] and each widget a nine-item array in the order
        // page, width, height, rotate, x0, y0, x1, y1, onState, which ReadDocumentForm reads by
        // position.
        QJsonArray choices, widgets;
        for (const FormChoice &c : f.choices)
            choices.append(QJsonArray{QString::fromStdString(c.exportValue), QString::fromStdString(c.display)});
        for (const FormWidget &w : f.widgets)
            widgets.append(QJsonArray{w.page, w.geometry.width, w.geometry.height, w.geometry.rotate, w.box.x0, w.box.y0,
                                      w.box.x1, w.box.y1, QString::fromStdString(w.onState)});
        // Packs the six booleans into one integer, from bit 1 for read-only up to bit 32 for
        // computed; a read-only multiline field gives 1 | 2 = 3.
        const int flags = (f.readOnly ? 1 : 0) | (f.multiline ? 2 : 0) | (f.password ? 4 : 0) | (f.multiSelect ? 8 : 0) |
                          (f.editable ? 16 : 0) | (f.computed ? 32 : 0);
        fields.append(QJsonObject{{"name", QString::fromStdString(f.name)},
                                  {"kind", static_cast<int>(f.kind)},
                                  {"values", Strings(f.values)},
                                  {"choices", choices},
                                  {"widgets", widgets},
                                  {"fontSize", f.fontSize},
                                  {"align", static_cast<int>(f.align)},
                                  {"maxLength", f.maxLength},
                                  {"flags", flags}});
    }
    // Both reason strings are written even when empty, and an empty string means no reason.
    const QJsonObject root{{"fields", fields},
                           {"xfaOnly", form.xfaOnly},
                           {"inPlaceRefusal", QString::fromStdString(form.inPlaceRefusal)},
                           {"unfillable", QString::fromStdString(form.unfillable)}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<DocumentForm> ReadDocumentForm(const std::string &bytes)
{
    const std::optional<QJsonObject> root = ObjectOf(bytes);
    // The field count is checked before any field is read, so more than MaxFormFields entries fail
    // at once.
    if (!root || !root->value("fields").isArray() || root->value("fields").toArray().size() > MaxFormFields)
        return std::nullopt;
    DocumentForm form;
    // Missing or mistyped top-level flags and reasons fall back to false and empty text instead of
    // failing the reply.
    form.xfaOnly = root->value("xfaOnly").toBool();
    form.inPlaceRefusal = root->value("inPlaceRefusal").toString().toStdString();
    form.unfillable = root->value("unfillable").toString().toStdString();
    for (const QJsonValue &value : root->value("fields").toArray()) {
        // An entry that is no object becomes an empty object, whose missing kind reads as -1 and
        // so fails below.
        const QJsonObject o = value.toObject();
        FormFieldInfo f;
        f.name = o.value("name").toString().toStdString();
        const int kind = o.value("kind").toInt(-1);
        const int align = o.value("align").toInt(-1);
        // The kind must lie in the enum's range up to ComboBox and the alignment in 0 to 2; the
        // font size must be a finite number of zero or more.
        if (kind < 0 || kind > static_cast<int>(FormFieldKind::ComboBox) || align < 0 || align > 2 ||
            !Finite(o.value("fontSize")) || o.value("fontSize").toDouble() < 0 || !o.value("choices").isArray() ||
            !o.value("widgets").isArray() || o.value("choices").toArray().size() > MaxFormChoices)
            return std::nullopt;
        f.kind = static_cast<FormFieldKind>(kind);
        f.align = static_cast<FormAlign>(align);
        f.fontSize = o.value("fontSize").toDouble();
        // A negative or missing length turns into 0, which stands for no limit.
        f.maxLength = std::max(0, o.value("maxLength").toInt());
        const int flags = o.value("flags").toInt();
        // Bits above 32 are ignored; a flag word of 5 gives read-only and password.
        f.readOnly = flags & 1, f.multiline = flags & 2, f.password = flags & 4, f.multiSelect = flags & 8,
        f.editable = flags & 16, f.computed = flags & 32;
        // Values share the choice cap, since a list box may select every choice.
        std::optional<std::vector<std::string>> values = StringsOf(o.value("values"), MaxFormChoices);
        if (!values) return std::nullopt;
        f.values = std::move(*values);
        for (const QJsonValue &c : o.value("choices").toArray()) {
            const QJsonArray pair = c.toArray();
            // Each choice must be exactly two strings; anything else fails the whole form.
            if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString()) return std::nullopt;
            f.choices.push_back({pair[0].toString().toStdString(), pair[1].toString().toStdString()});
        }
        for (const QJsonValue &w : o.value("widgets").toArray()) {
            const QJsonArray a = w.toArray();
            // The first eight items must be finite numbers and the ninth the on-state string.
            if (a.size() != 9 || !a[8].isString()) return std::nullopt;
            for (int i = 0; i < 8; ++i)
                if (!Finite(a[i])) return std::nullopt;
            FormWidget widget;
            widget.page = a[0].toInt();
            widget.geometry = {a[1].toDouble(), a[2].toDouble(), a[3].toInt()};
            widget.box = {a[4].toDouble(), a[5].toDouble(), a[6].toDouble(), a[7].toDouble()};
            widget.onState = a[8].toString().toStdString();
            // A widget on a page below 1, or with a box whose corners are swapped, fails the whole
            // form.
            if (widget.page < 1 || widget.box.x0 > widget.box.x1 || widget.box.y0 > widget.box.y1) return std::nullopt;
            f.widgets.push_back(std::move(widget));
        }
        form.fields.push_back(std::move(f));
    }
    return form;
}

// Each change is an object of the field index and its value strings; the target path and the
// replace flag sit beside the list.
std::string WriteFormSave(const FormSave &save)
{
    QJsonArray changes;
    for (const FormSave::Change &c : save.changes) changes.append(QJsonObject{{"field", c.field}, {"values", Strings(c.values)}});
    return QJsonDocument(QJsonObject{{"changes", changes},
                                     {"target", QString::fromStdString(save.target)},
                                     {"replace", save.replace}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

std::optional<FormSave> ReadFormSave(const std::string &bytes)
{
    // The cap is checked on the raw bytes before parsing.
    if (bytes.size() > MaxFormSaveBytes) return std::nullopt;
    const std::optional<QJsonObject> root = ObjectOf(bytes);
    // The changes must be an array and the target a string; a missing replace reads as false.
    if (!root || !root->value("changes").isArray() || !root->value("target").isString()) return std::nullopt;
    FormSave save;
    save.target = root->value("target").toString().toStdString();
    save.replace = root->value("replace").toBool();
    for (const QJsonValue &value : root->value("changes").toArray()) {
        const QJsonObject o = value.toObject();
        std::optional<std::vector<std::string>> values = StringsOf(o.value("values"), MaxFormChoices);
        const int field = o.value("field").toInt(-1);
        // The index must lie in 0 to MaxFormFields - 1; a missing one reads as -1 and fails.
        if (!values || field < 0 || field >= MaxFormFields) return std::nullopt;
        save.changes.push_back({field, std::move(*values)});
    }
    // An empty target fails the request even when every change was valid.
    if (save.target.empty()) return std::nullopt;
    return save;
}

std::string WriteFormSaveResult(const FormSaveResult &result)
{
    return QJsonDocument(QJsonObject{{"saved", result.saved}, {"refusal", QString::fromStdString(result.refusal)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

std::optional<FormSaveResult> ReadFormSaveResult(const std::string &bytes)
{
    const std::optional<QJsonObject> root = ObjectOf(bytes);
    // Only saved is required, as a boolean; a missing refusal reads as empty text.
    if (!root || !root->value("saved").isBool()) return std::nullopt;
    return FormSaveResult{root->value("saved").toBool(), root->value("refusal").toString().toStdString()};
}

}  // namespace foundation
