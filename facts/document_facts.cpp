#include "facts/document_facts.h"

#include "platform/utf8.h"

#include <utility>

namespace facts {

std::optional<TFact> &TDocumentFacts::operator[](TField field) {
    return const_cast<std::optional<TFact> &>(std::as_const(*this)[field]);
}

const std::optional<TFact> &TDocumentFacts::operator[](TField field) const {
    switch (field) {
    case TField::Date:
        return date;
    case TField::Sender:
        return sender;
    case TField::Kind:
        return kind;
    case TField::Amount:
        return amount;
    case TField::Number:
        return number;
    case TField::Iban:
        break;
    }
    return iban;
}

bool TDocumentFacts::Empty() const {
    for (TField f : kFields)
        if ((*this)[f])
            return false;
    return true;
}

const char *FieldKey(TField field) {
    switch (field) {
    case TField::Date:
        return "date";
    case TField::Sender:
        return "sender";
    case TField::Kind:
        return "kind";
    case TField::Amount:
        return "amount";
    case TField::Number:
        return "number";
    case TField::Iban:
        break;
    }
    return "iban";
}

std::optional<TField> FieldOfKey(const std::string &key) {
    for (TField f : kFields)
        if (key == FieldKey(f))
            return f;
    return std::nullopt;
}

std::optional<TKind> KindOfName(const std::string &name) {
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (name == kKinds[i])
            return static_cast<TKind>(i);
    return std::nullopt;
}

std::string TidyFactText(std::string_view text) {
    std::string out;
    std::size_t chars = 0, lastBlank = std::string::npos, i = 0;
    while (i < text.size() && chars < kLongestFact) {
        const platform::utf8::Decoded d = platform::utf8::decode(text, i);
        const std::size_t length = d.length ? d.length : 1;
        i += length;
        if (!d.valid)
            continue;
        const bool breakLike = d.cp == '\t' || d.cp == '\n' || d.cp == '\v' || d.cp == '\f' || d.cp == '\r' || d.cp == 0x85 ||
                               d.cp == 0x2028 || d.cp == 0x2029;
        const bool control = d.cp < 0x20 || (d.cp >= 0x7F && d.cp <= 0x9F);
        if (breakLike || d.cp == ' ') {
            if (!out.empty() && out.back() != ' ') {
                lastBlank = out.size();
                out += ' ';
                ++chars;
            }
            continue;
        }
        if (control)
            continue;
        platform::utf8::append(out, d.cp);
        ++chars;
    }
    // Cut at a word's end when the cap fell inside a word and one ends in the last third.
    const bool cut = i < text.size() && text.find_first_not_of(" ", i) != std::string_view::npos;
    if (cut && lastBlank != std::string::npos && lastBlank > out.size() * 2 / 3)
        out.resize(lastBlank);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void Tidy(TDocumentFacts &facts) {
    for (TField f : kFields)
        if (facts[f]) {
            facts[f]->value = TidyFactText(facts[f]->value);
            facts[f]->currency = TidyFactText(facts[f]->currency);
            if (facts[f]->value.empty())
                facts[f].reset();
        }
}

TDocumentFacts Overlay(const TDocumentFacts &preferred, const TDocumentFacts &other) {
    TDocumentFacts out = other;
    for (TField f : kFields)
        if (preferred[f])
            out[f] = preferred[f];
    return out;
}

}  // namespace facts
