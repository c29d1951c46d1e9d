#include "facts/document_facts.h"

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

TDocumentFacts Overlay(const TDocumentFacts &preferred, const TDocumentFacts &other) {
    TDocumentFacts out = other;
    for (TField f : kFields)
        if (preferred[f])
            out[f] = preferred[f];
    return out;
}

}  // namespace facts
