/*
 * Turns invoice values into German display text: numbers with dot grouping and a decimal comma,
 * ISO dates as day.month.year, and the codes of units, payment means and document types as German
 * names from fixed tables. GermanAmount builds on GermanNumber, and every lookup first collapses
 * white space with NormalizeSpace, so a padded code such as " C62 " still matches.
 */
#include "einvoice/invoice_text.h"

#include "einvoice/read_support.h"

#include <utility>

namespace einvoice {
std::string GermanAmount(const Decimal &value, std::string_view currency) {
    // Amounts ask for at least two decimal places; a currency, when given, follows after a single
    // space, and an empty one adds nothing.
    std::string text = GermanNumber(value, 2);
    if (!currency.empty())
        text += " " + std::string(currency);
    return text;
}

std::string GermanNumber(const Decimal &value, int minPlaces) {
    std::string plain = value.ToString(minPlaces);
    // The sign is taken off before grouping and put back at the end, so it is never counted as a
    // digit of the whole part.
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative)
        plain.erase(0, 1);
    const size_t point = plain.find('.');
    std::string whole = plain.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : plain.substr(point + 1);
    // Dots go in from the right every three digits, and working leftwards keeps the earlier
    // positions valid: if ToString gives "-1234567.50", whole "1234567" gets dots at 4 and then 1,
    // and the result is "-1.234.567,50".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(size_t(i), ".");
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "," + fraction);
}

std::string GermanDate(std::string_view iso) {
    const std::string date = NormalizeSpace(iso);
    // Only the shape is checked (ten characters, dashes at 4 and 7), not the digits: "2024-03-01"
    // becomes "01.03.2024", and anything else comes back normalized but otherwise as written.
    if (date.size() == 10 && date[4] == '-' && date[7] == '-')
        return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4);
    return date;
}

std::string UnitName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kUnits[] = {
        {"C62", "Stück"}, {"H87", "Stück"}, {"EA", "Stück"}, {"XPP", "Stück"}, {"HUR", "Stunde"}, {"DAY", "Tag"},
        {"WEE", "Woche"}, {"MON", "Monat"}, {"ANN", "Jahr"}, {"MIN", "Minute"}, {"SEC", "Sekunde"},
        {"KGM", "Kilogramm"}, {"GRM", "Gramm"}, {"TNE", "Tonne"}, {"MTR", "Meter"}, {"CMT", "Zentimeter"},
        {"MMT", "Millimeter"}, {"KMT", "Kilometer"}, {"MTK", "Quadratmeter"}, {"MTQ", "Kubikmeter"}, {"LTR", "Liter"},
        {"KWH", "Kilowattstunde"}, {"SET", "Satz"}, {"PR", "Paar"}, {"XPK", "Packung"}, {"XBX", "Karton"},
        {"LS", "Pauschale"}, {"P1", "Prozent"}, {"E48", "Leistungseinheit"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[unit, name] : kUnits)
        if (unit == normal)
            return std::string(name);
    // An unknown unit code is shown as the normalized code itself.
    return normal;
}

std::string PaymentMeansName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kMeans[] = {
        {"1", "nicht angegeben"}, {"10", "Bargeld"}, {"20", "Scheck"}, {"30", "Überweisung"}, {"31", "Überweisung"},
        {"42", "Zahlung auf Bankkonto"}, {"48", "Bankkarte"}, {"49", "Lastschrift"}, {"54", "Kreditkarte"},
        {"55", "Debitkarte"}, {"57", "Dauerauftrag"}, {"58", "SEPA-Überweisung"}, {"59", "SEPA-Lastschrift"},
        {"97", "Verrechnung"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[means, name] : kMeans)
        if (means == normal)
            return std::string(name);
    // Unlike the unit and document type lookups, an unknown payment means code yields an empty
    // string.
    return {};
}

std::string DocumentTypeName(std::string_view code) {
    static const std::pair<std::string_view, std::string_view> kTypes[] = {
        {"380", "Rechnung"}, {"381", "Gutschrift"}, {"384", "Korrekturrechnung"}, {"389", "Selbst ausgestellte Rechnung"},
        {"326", "Teilrechnung"}, {"386", "Vorauszahlungsrechnung"}, {"875", "Teilschlussrechnung"}, {"877", "Schlussrechnung"},
    };
    const std::string normal = NormalizeSpace(code);
    for (const auto &[type, name] : kTypes)
        if (type == normal)
            return std::string(name);
    return normal;
}

}  // namespace einvoice
