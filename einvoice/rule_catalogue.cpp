// The German texts of the built rules, and the rules left out with the reason.
#include "einvoice/rule_findings.h"

#include <algorithm>
#include <array>

namespace einvoice {
namespace {

constexpr Flag F = Flag::Fatal;
constexpr Flag W = Flag::Warning;

constexpr RuleText kRules[] = {
    {"BR-01", F, "Die Rechnung muss eine Spezifikationskennung (BT-24) enthalten."},
    {"BR-02", F, "Die Rechnung muss eine Rechnungsnummer (BT-1) enthalten."},
    {"BR-03", F, "Die Rechnung muss ein Rechnungsdatum (BT-2) enthalten."},
    {"BR-04", F, "Die Rechnung muss einen Rechnungsartcode (BT-3) enthalten."},
    {"BR-05", F, "Die Rechnung muss einen Währungscode (BT-5) enthalten."},
    {"BR-06", F, "Die Rechnung muss den Namen des Verkäufers (BT-27) enthalten."},
    {"BR-07", F, "Die Rechnung muss den Namen des Käufers (BT-44) enthalten."},
    {"BR-08", F, "Die Rechnung muss die Postanschrift des Verkäufers (BG-5) enthalten."},
    {"BR-09", F, "Die Postanschrift des Verkäufers (BG-5) muss einen Ländercode (BT-40) enthalten."},
    {"BR-10", F, "Die Rechnung muss die Postanschrift des Käufers (BG-8) enthalten."},
    {"BR-11", F, "Die Postanschrift des Käufers (BG-8) muss einen Ländercode (BT-55) enthalten."},
    {"BR-12", F, "Die Rechnung muss die Summe der Nettobeträge der Positionen (BT-106) enthalten."},
    {"BR-13", F, "Die Rechnung muss den Gesamtbetrag ohne Umsatzsteuer (BT-109) enthalten."},
    {"BR-14", F, "Die Rechnung muss den Gesamtbetrag mit Umsatzsteuer (BT-112) enthalten."},
    {"BR-15", F, "Die Rechnung muss den fälligen Zahlungsbetrag (BT-115) enthalten."},
    {"BR-16", F, "Die Rechnung muss mindestens eine Rechnungsposition (BG-25) enthalten."},
    {"BR-17", F, "Ist der Zahlungsempfänger (BG-10) nicht der Verkäufer, muss sein Name (BT-59) angegeben sein."},
    {"BR-18", F, "Der Name des Steuervertreters (BT-62) muss angegeben sein."},
    {"BR-19", F, "Die Postanschrift des Steuervertreters (BG-12) muss angegeben sein."},
    {"BR-20", F, "Die Postanschrift des Steuervertreters (BG-12) muss einen Ländercode (BT-69) enthalten."},
    {"BR-21", F, "Jede Rechnungsposition (BG-25) muss eine Positionskennung (BT-126) haben."},
    {"BR-22", F, "Jede Rechnungsposition (BG-25) muss eine Menge (BT-129) haben."},
    {"BR-23", F, "Jede Rechnungsposition (BG-25) muss eine Mengeneinheit (BT-130) haben."},
    {"BR-24", F, "Jede Rechnungsposition (BG-25) muss einen Nettobetrag (BT-131) haben."},
    {"BR-25", F, "Jede Rechnungsposition (BG-25) muss den Artikelnamen (BT-153) enthalten."},
    {"BR-26", F, "Jede Rechnungsposition (BG-25) muss den Nettopreis des Artikels (BT-146) enthalten."},
    {"BR-27", F, "Der Nettopreis des Artikels (BT-146) darf nicht negativ sein."},
    {"BR-28", F, "Der Bruttopreis des Artikels (BT-148) darf nicht negativ sein."},
    {"BR-29", F, "Das Ende des Abrechnungszeitraums (BT-74) darf nicht vor seinem Beginn (BT-73) liegen."},
    {"BR-30", F, "Das Ende des Abrechnungszeitraums der Position (BT-135) darf nicht vor seinem Beginn (BT-134) liegen."},
    {"BR-31", F, "Jeder Nachlass auf Dokumentebene (BG-20) muss einen Betrag (BT-92) haben."},
    {"BR-32", F, "Jeder Nachlass auf Dokumentebene (BG-20) muss einen Umsatzsteuer-Kategoriecode (BT-95) haben."},
    {"BR-33", F, "Jeder Nachlass auf Dokumentebene (BG-20) muss einen Grund (BT-97) oder Grundcode (BT-98) haben."},
    {"BR-36", F, "Jeder Zuschlag auf Dokumentebene (BG-21) muss einen Betrag (BT-99) haben."},
    {"BR-37", F, "Jeder Zuschlag auf Dokumentebene (BG-21) muss einen Umsatzsteuer-Kategoriecode (BT-102) haben."},
    {"BR-38", F, "Jeder Zuschlag auf Dokumentebene (BG-21) muss einen Grund (BT-104) oder Grundcode (BT-105) haben."},
    {"BR-41", F, "Jeder Nachlass einer Position (BG-27) muss einen Betrag (BT-136) haben."},
    {"BR-42", F, "Jeder Nachlass einer Position (BG-27) muss einen Grund (BT-139) oder Grundcode (BT-140) haben."},
    {"BR-43", F, "Jeder Zuschlag einer Position (BG-28) muss einen Betrag (BT-141) haben."},
    {"BR-44", F, "Jeder Zuschlag einer Position (BG-28) muss einen Grund (BT-144) oder Grundcode (BT-145) haben."},
    {"BR-45", F, "Jede Umsatzsteueraufschlüsselung (BG-23) muss einen Steuerbemessungsbetrag (BT-116) haben."},
    {"BR-46", F, "Jede Umsatzsteueraufschlüsselung (BG-23) muss einen Steuerbetrag (BT-117) haben."},
    {"BR-47", F, "Jede Umsatzsteueraufschlüsselung (BG-23) muss einen Umsatzsteuer-Kategoriecode (BT-118) haben."},
    {"BR-48", F, "Jede Umsatzsteueraufschlüsselung (BG-23) muss einen Steuersatz (BT-119) haben, außer die Rechnung unterliegt nicht der Umsatzsteuer."},
    {"BR-49", F, "Jede Zahlungsanweisung (BG-16) muss einen Code für die Zahlungsart (BT-81) haben."},
    {"BR-50", F, "Bei einer Überweisung (BG-17) muss die Kontokennung (BT-84) angegeben sein."},
    {"BR-51", W, "Die Rechnung sollte nicht die vollständige Kartennummer (BT-87) enthalten, höchstens die ersten sechs und letzten vier Ziffern."},
    {"BR-52", F, "Jeder rechnungsbegründende Beleg (BG-24) muss eine Belegkennung (BT-122) haben."},
    {"BR-53", F, "Ist eine Umsatzsteuer-Buchungswährung (BT-6) angegeben, muss der Umsatzsteuer-Gesamtbetrag in dieser Währung (BT-111) angegeben sein."},
    {"BR-54", F, "Jede Artikeleigenschaft (BG-32) muss einen Namen (BT-160) und einen Wert (BT-161) haben."},
    {"BR-55", F, "Jeder Verweis auf eine vorausgegangene Rechnung (BG-3) muss deren Nummer (BT-25) enthalten."},
    {"BR-56", F, "Der Steuervertreter (BG-11) muss eine Umsatzsteuer-Identifikationsnummer (BT-63) haben."},
    {"BR-57", F, "Jede Lieferanschrift (BG-15) muss einen Ländercode (BT-80) enthalten."},
    {"BR-61", F, "Bei Zahlung per Überweisung (BT-81: 30 oder 58) muss die Kontokennung (BT-84) angegeben sein."},
    {"BR-62", F, "Die elektronische Adresse des Verkäufers (BT-34) muss eine Schema-Kennung haben."},
    {"BR-63", F, "Die elektronische Adresse des Käufers (BT-49) muss eine Schema-Kennung haben."},
    {"BR-64", F, "Die Standardkennung des Artikels (BT-157) muss eine Schema-Kennung haben."},
    {"BR-65", F, "Die Klassifizierungskennung des Artikels (BT-158) muss eine Schema-Kennung haben."},
    {"BR-CO-03", F, "Steuerzeitpunkt (BT-7) und Code des Steuerzeitpunkts (BT-8) schließen einander aus."},
    {"BR-CO-04", F, "Jede Rechnungsposition (BG-25) muss einen Umsatzsteuer-Kategoriecode (BT-151) haben."},
    {"BR-CO-05", F, "Grundcode (BT-98) und Grund (BT-97) eines Nachlasses müssen dieselbe Art bezeichnen."},
    {"BR-CO-06", F, "Grundcode (BT-105) und Grund (BT-104) eines Zuschlags müssen dieselbe Art bezeichnen."},
    {"BR-CO-07", F, "Grundcode (BT-140) und Grund (BT-139) eines Positionsnachlasses müssen dieselbe Art bezeichnen."},
    {"BR-CO-08", F, "Grundcode (BT-145) und Grund (BT-144) eines Positionszuschlags müssen dieselbe Art bezeichnen."},
    {"BR-CO-09", F, "Umsatzsteuer-Identifikationsnummern (BT-31, BT-48, BT-63) müssen mit dem Ländercode des ausgebenden Landes beginnen."},
    {"BR-CO-10", F, "Die Summe der Nettobeträge der Positionen (BT-106) muss der Summe der Positionsbeträge (BT-131) entsprechen."},
    {"BR-CO-11", F, "Die Summe der Nachlässe auf Dokumentebene (BT-107) muss der Summe der einzelnen Nachlässe (BT-92) entsprechen."},
    {"BR-CO-12", F, "Die Summe der Zuschläge auf Dokumentebene (BT-108) muss der Summe der einzelnen Zuschläge (BT-99) entsprechen."},
    {"BR-CO-13", F, "Gesamtbetrag ohne Umsatzsteuer (BT-109) = Summe der Positionsbeträge (BT-106) − Nachlässe (BT-107) + Zuschläge (BT-108)."},
    {"BR-CO-14", F, "Der Umsatzsteuer-Gesamtbetrag (BT-110) muss der Summe der Steuerbeträge je Kategorie (BT-117) entsprechen."},
    {"BR-CO-15", F, "Gesamtbetrag mit Umsatzsteuer (BT-112) = Gesamtbetrag ohne Umsatzsteuer (BT-109) + Umsatzsteuer-Gesamtbetrag (BT-110)."},
    {"BR-CO-16", F, "Fälliger Zahlungsbetrag (BT-115) = Gesamtbetrag mit Umsatzsteuer (BT-112) − gezahlter Betrag (BT-113) + Rundungsbetrag (BT-114)."},
    {"BR-CO-17", F, "Steuerbetrag je Kategorie (BT-117) = Bemessungsgrundlage (BT-116) × Steuersatz (BT-119) / 100, auf zwei Stellen gerundet."},
    {"BR-CO-18", F, "Die Rechnung muss mindestens eine Umsatzsteueraufschlüsselung (BG-23) enthalten."},
    {"BR-CO-19", F, "Ist ein Abrechnungszeitraum (BG-14) angegeben, muss er einen Beginn (BT-73) oder ein Ende (BT-74) haben."},
    {"BR-CO-20", F, "Ist ein Abrechnungszeitraum der Position (BG-26) angegeben, muss er einen Beginn (BT-134) oder ein Ende (BT-135) haben."},
    {"BR-CO-21", F, "Jeder Nachlass auf Dokumentebene (BG-20) muss einen Grund (BT-97) oder Grundcode (BT-98) haben."},
    {"BR-CO-22", F, "Jeder Zuschlag auf Dokumentebene (BG-21) muss einen Grund (BT-104) oder Grundcode (BT-105) haben."},
    {"BR-CO-23", F, "Jeder Nachlass einer Position (BG-27) muss einen Grund (BT-139) oder Grundcode (BT-140) haben."},
    {"BR-CO-24", F, "Jeder Zuschlag einer Position (BG-28) muss einen Grund (BT-144) oder Grundcode (BT-145) haben."},
    {"BR-CO-26", F, "Der Verkäufer muss eine Kennung (BT-29), eine Registernummer (BT-30) oder eine Umsatzsteuer-Identifikationsnummer (BT-31) haben."},
};

// An id ending in '*' stands for its whole family.
const std::vector<RuleLeftOut> kLeftOut = {
    {"BR-CO-25", "nicht in den Prüfartefakten dieser Fassung enthalten: kein Orakel, gegen das sie zu prüfen wäre"},
    {"BR-AE-*", "noch nicht gebaut"},
    {"BR-AF-*", "noch nicht gebaut"},
    {"BR-AG-*", "noch nicht gebaut"},
    {"BR-B-*", "noch nicht gebaut"},
    {"BR-CL-*", "noch nicht gebaut"},
    {"BR-DEC-*", "noch nicht gebaut"},
    {"BR-E-*", "noch nicht gebaut"},
    {"BR-G-*", "noch nicht gebaut"},
    {"BR-IC-*", "noch nicht gebaut"},
    {"BR-O-*", "noch nicht gebaut"},
    {"BR-S-*", "noch nicht gebaut"},
    {"BR-Z-*", "noch nicht gebaut"},
    {"UBL-CR-*", "Syntaxregeln: prüfen Elemente, die das Modell nicht liest; gehören zur Schemaprüfung"},
    {"UBL-DT-*", "Syntaxregeln der Datentypen: gehören zur Schemaprüfung"},
    {"UBL-SR-*", "Syntaxregeln (höchstens einmal vorkommende Elemente): gehören zur Schemaprüfung"},
    {"CII-DT-*", "Syntaxregeln der Datentypen: gehören zur Schemaprüfung"},
    {"CII-SR-*", "Syntaxregeln: gehören zur Schemaprüfung"},
    {"BR-DE-*", "deutsche Regeln (XRechnung): noch nicht gebaut"},
};

}  // namespace

const RuleText *FindRule(std::string_view id) {
    for (const RuleText &rule : kRules)
        if (rule.id == id)
            return &rule;
    return nullptr;
}

const std::vector<RuleLeftOut> &RulesLeftOut() { return kLeftOut; }

bool IsRuleLeftOut(std::string_view id) {
    return std::any_of(kLeftOut.begin(), kLeftOut.end(), [&](const RuleLeftOut &rule) {
        if (rule.id.ends_with('*')) {
            const std::string_view family = rule.id.substr(0, rule.id.size() - 1);
            return id.starts_with(family) && id.size() > family.size() &&
                   id.substr(family.size()).find_first_not_of("0123456789") == std::string_view::npos;
        }
        return rule.id == id;
    });
}

std::string_view FlagName(Flag flag) { return flag == Flag::Fatal ? "fatal" : "warning"; }

void Findings::Fire(std::string_view id, const std::string &where) {
    const RuleText *rule = FindRule(id);
    findings_.push_back(Finding{std::string(id), rule ? rule->flag : Flag::Fatal,
                                rule ? std::string(rule->text) : std::string(id), where});
}

std::vector<Finding> CheckInvoice(const Invoice &invoice) {
    Findings findings;
    CheckCoreRules(invoice, findings);
    CheckVatRules(invoice, findings);
    CheckDecimalRules(invoice, findings);
    CheckCodeRules(invoice, findings);
    return findings.Take();
}

}  // namespace einvoice
