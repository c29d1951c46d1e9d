#include "facts/filing_name.h"

#include "platform/file_rename.h"
#include "platform/safe_file_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace facts {

namespace {

struct TTemplateField {
    std::string_view name;
    TField field;
};
constexpr std::array<TTemplateField, 5> kTemplateFields = {{
    {"Belegdatum", TField::Date},
    {"Absender", TField::Sender},
    {"Art", TField::Kind},
    {"Nummer", TField::Number},
    {"Betrag", TField::Amount},
}};

// "2026-12-14" through a format of yyyy, yy, MM and dd; other characters stay.
std::string formattedDate(const std::string &iso, std::string_view format) {
    if (format.empty() || iso.size() != 10)
        return iso;
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        if (format.substr(i, 4) == "yyyy")
            out += iso.substr(0, 4), i += 4;
        else if (format.substr(i, 2) == "yy")
            out += iso.substr(2, 2), i += 2;
        else if (format.substr(i, 2) == "MM")
            out += iso.substr(5, 2), i += 2;
        else if (format.substr(i, 2) == "dd")
            out += iso.substr(8, 2), i += 2;
        else
            out += format[i++];
    }
    return out;
}

std::string fieldText(std::string_view field, const TDocumentFacts &facts) {
    const std::size_t colon = field.find(':');
    const std::string_view name = field.substr(0, colon);
    const std::string_view format = colon == std::string_view::npos ? std::string_view() : field.substr(colon + 1);
    for (const TTemplateField &f : kTemplateFields) {
        if (f.name != name || !facts[f.field])
            continue;
        const TFact &fact = *facts[f.field];
        if (f.field == TField::Date)
            return formattedDate(fact.value, format);
        if (f.field == TField::Amount && !fact.currency.empty())
            return fact.value + " " + fact.currency;
        return fact.value;
    }
    return {};
}

}  // namespace

std::string FilingName(std::string_view nameTemplate, const TDocumentFacts &facts, std::string_view extension) {
    std::string text;
    for (std::size_t i = 0; i < nameTemplate.size();) {
        const std::size_t close = nameTemplate[i] == '{' ? nameTemplate.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            text += nameTemplate[i++];
            continue;
        }
        const std::string value = fieldText(nameTemplate.substr(i + 1, close - i - 1), facts);
        // A field without a value takes the blank before it along.
        if (value.empty() && !text.empty() && text.back() == ' ')
            text.pop_back();
        text += value;
        i = close + 1;
    }
    return platform::SafeFileName(text, extension, kNumberedNameRoom);
}

std::optional<std::string> UnknownTemplateField(std::string_view nameTemplate) {
    for (std::size_t open = nameTemplate.find('{'); open != std::string_view::npos; open = nameTemplate.find('{', open + 1)) {
        const std::size_t close = nameTemplate.find('}', open);
        if (close == std::string_view::npos)
            return "{";
        const std::string_view field = nameTemplate.substr(open + 1, close - open - 1);
        const std::size_t colon = field.find(':');
        const std::string_view name = field.substr(0, colon);
        const auto known = std::find_if(kTemplateFields.begin(), kTemplateFields.end(), [&](const TTemplateField &f) { return f.name == name; });
        // Only a date takes a format: one after another field would be dropped without a word.
        if (known == kTemplateFields.end() || (colon != std::string_view::npos && known->field != TField::Date))
            return std::string(field);
    }
    return std::nullopt;
}

std::string TemplateFieldList() {
    std::string out;
    for (const TTemplateField &f : kTemplateFields)
        ((out += out.empty() ? "" : ", ") += '{') += std::string(f.name) + '}';
    return out;
}

std::string FreeName(const std::filesystem::path &folder, const std::string &name) {
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string_view base = hasExtension ? std::string_view(name).substr(0, dot) : std::string_view(name);
    const std::string_view extension = hasExtension ? std::string_view(name).substr(dot) : std::string_view();
    for (int n = 0; n < platform::kMaxNumberedName; ++n) {
        const std::string candidate = platform::NumberedName(base, n, extension);
        struct stat st {};
        if (::lstat((folder / candidate).c_str(), &st) != 0)
            return candidate;
    }
    return {};
}

}  // namespace facts
