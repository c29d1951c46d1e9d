// The German texts of the built rules, and the rules left out with the reason.
#include "einvoice/rule_findings.h"

#include <algorithm>
#include <array>

namespace einvoice {
namespace {

// Short aliases so each row of kRules below stays on one line.
constexpr Flag F = Flag::Fatal;
constexpr Flag W = Flag::Warning;

// Rule id, severity and German text for each rule built in. FindRule scans this table in order, so
// for an id listed more than once only the first entry is ever returned. Most rows are Fatal;
// BR-51 is the one Warning here.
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
    {"BR-S-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „Normalsatz“ (S) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie."},
    {"BR-S-02", F, "Eine Position der Kategorie „Normalsatz“ (S) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-S-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „Normalsatz“ (S) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-S-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „Normalsatz“ (S) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-S-05", F, "Der Steuersatz einer Position der Kategorie „Normalsatz“ (S) (BT-152) muss größer als null sein."},
    {"BR-S-06", F, "Der Steuersatz eines Nachlasses der Kategorie „Normalsatz“ (S) (BT-96) muss größer als null sein."},
    {"BR-S-07", F, "Der Steuersatz eines Zuschlags der Kategorie „Normalsatz“ (S) (BT-103) muss größer als null sein."},
    {"BR-S-08", F, "Die Bemessungsgrundlage der Kategorie „Normalsatz“ (S) (BT-116) muss je Steuersatz der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-S-09", F, "Der Steuerbetrag der Kategorie „Normalsatz“ (S) (BT-117) muss Bemessungsgrundlage (BT-116) × Steuersatz (BT-119) / 100 entsprechen."},
    {"BR-S-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „Normalsatz“ (S) darf keinen Befreiungsgrund (BT-120, BT-121) enthalten."},
    {"BR-Z-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „Nullsatz“ (Z) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-Z-02", F, "Eine Position der Kategorie „Nullsatz“ (Z) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-Z-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „Nullsatz“ (Z) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-Z-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „Nullsatz“ (Z) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-Z-05", F, "Der Steuersatz einer Position der Kategorie „Nullsatz“ (Z) (BT-152) muss 0 sein."},
    {"BR-Z-06", F, "Der Steuersatz eines Nachlasses der Kategorie „Nullsatz“ (Z) (BT-96) muss 0 sein."},
    {"BR-Z-07", F, "Der Steuersatz eines Zuschlags der Kategorie „Nullsatz“ (Z) (BT-103) muss 0 sein."},
    {"BR-Z-08", F, "Die Bemessungsgrundlage der Kategorie „Nullsatz“ (Z) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-Z-09", F, "Der Steuerbetrag der Kategorie „Nullsatz“ (Z) (BT-117) muss 0 sein."},
    {"BR-Z-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „Nullsatz“ (Z) darf keinen Befreiungsgrund (BT-120, BT-121) enthalten."},
    {"BR-E-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „steuerbefreit“ (E) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-E-02", F, "Eine Position der Kategorie „steuerbefreit“ (E) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-E-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „steuerbefreit“ (E) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-E-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „steuerbefreit“ (E) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-E-05", F, "Der Steuersatz einer Position der Kategorie „steuerbefreit“ (E) (BT-152) muss 0 sein."},
    {"BR-E-06", F, "Der Steuersatz eines Nachlasses der Kategorie „steuerbefreit“ (E) (BT-96) muss 0 sein."},
    {"BR-E-07", F, "Der Steuersatz eines Zuschlags der Kategorie „steuerbefreit“ (E) (BT-103) muss 0 sein."},
    {"BR-E-08", F, "Die Bemessungsgrundlage der Kategorie „steuerbefreit“ (E) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-E-09", F, "Der Steuerbetrag der Kategorie „steuerbefreit“ (E) (BT-117) muss 0 sein."},
    {"BR-E-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „steuerbefreit“ (E) muss einen Befreiungsgrund (BT-120) oder dessen Code (BT-121) enthalten."},
    {"BR-AE-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-AE-02", F, "Eine Position der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32, BT-63) und die Umsatzsteuer-Identifikationsnummer (BT-48) oder Registernummer (BT-47) des Käufers."},
    {"BR-AE-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32, BT-63) und die Umsatzsteuer-Identifikationsnummer (BT-48) oder Registernummer (BT-47) des Käufers."},
    {"BR-AE-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32, BT-63) und die Umsatzsteuer-Identifikationsnummer (BT-48) oder Registernummer (BT-47) des Käufers."},
    {"BR-AE-05", F, "Der Steuersatz einer Position der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) (BT-152) muss 0 sein."},
    {"BR-AE-06", F, "Der Steuersatz eines Nachlasses der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) (BT-96) muss 0 sein."},
    {"BR-AE-07", F, "Der Steuersatz eines Zuschlags der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) (BT-103) muss 0 sein."},
    {"BR-AE-08", F, "Die Bemessungsgrundlage der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-AE-09", F, "Der Steuerbetrag der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) (BT-117) muss 0 sein."},
    {"BR-AE-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „Umkehrung der Steuerschuldnerschaft“ (AE) muss einen Befreiungsgrund (BT-120) oder dessen Code (BT-121) enthalten."},
    {"BR-IC-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „innergemeinschaftliche Lieferung“ (K) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-IC-02", F, "Eine Position der Kategorie „innergemeinschaftliche Lieferung“ (K) verlangt die Umsatzsteuer-Identifikationsnummern von Verkäufer (BT-31 oder BT-63) und Käufer (BT-48)."},
    {"BR-IC-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „innergemeinschaftliche Lieferung“ (K) verlangt die Umsatzsteuer-Identifikationsnummern von Verkäufer (BT-31 oder BT-63) und Käufer (BT-48)."},
    {"BR-IC-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „innergemeinschaftliche Lieferung“ (K) verlangt die Umsatzsteuer-Identifikationsnummern von Verkäufer (BT-31 oder BT-63) und Käufer (BT-48)."},
    {"BR-IC-05", F, "Der Steuersatz einer Position der Kategorie „innergemeinschaftliche Lieferung“ (K) (BT-152) muss 0 sein."},
    {"BR-IC-06", F, "Der Steuersatz eines Nachlasses der Kategorie „innergemeinschaftliche Lieferung“ (K) (BT-96) muss 0 sein."},
    {"BR-IC-07", F, "Der Steuersatz eines Zuschlags der Kategorie „innergemeinschaftliche Lieferung“ (K) (BT-103) muss 0 sein."},
    {"BR-IC-08", F, "Die Bemessungsgrundlage der Kategorie „innergemeinschaftliche Lieferung“ (K) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-IC-09", F, "Der Steuerbetrag der Kategorie „innergemeinschaftliche Lieferung“ (K) (BT-117) muss 0 sein."},
    {"BR-IC-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „innergemeinschaftliche Lieferung“ (K) muss einen Befreiungsgrund (BT-120) oder dessen Code (BT-121) enthalten."},
    {"BR-G-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „Ausfuhr“ (G) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-G-02", F, "Eine Position der Kategorie „Ausfuhr“ (G) verlangt die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder des Steuervertreters (BT-63)."},
    {"BR-G-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „Ausfuhr“ (G) verlangt die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder des Steuervertreters (BT-63)."},
    {"BR-G-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „Ausfuhr“ (G) verlangt die Umsatzsteuer-Identifikationsnummer des Verkäufers (BT-31) oder des Steuervertreters (BT-63)."},
    {"BR-G-05", F, "Der Steuersatz einer Position der Kategorie „Ausfuhr“ (G) (BT-152) muss 0 sein."},
    {"BR-G-06", F, "Der Steuersatz eines Nachlasses der Kategorie „Ausfuhr“ (G) (BT-96) muss 0 sein."},
    {"BR-G-07", F, "Der Steuersatz eines Zuschlags der Kategorie „Ausfuhr“ (G) (BT-103) muss 0 sein."},
    {"BR-G-08", F, "Die Bemessungsgrundlage der Kategorie „Ausfuhr“ (G) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-G-09", F, "Der Steuerbetrag der Kategorie „Ausfuhr“ (G) (BT-117) muss 0 sein."},
    {"BR-G-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „Ausfuhr“ (G) muss einen Befreiungsgrund (BT-120) oder dessen Code (BT-121) enthalten."},
    {"BR-O-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „nicht steuerbar“ (O) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie (genau eine)."},
    {"BR-O-02", F, "Eine Position der Kategorie „nicht steuerbar“ (O) verlangt dass weder Verkäufer (BT-31) noch Steuervertreter (BT-63) noch Käufer (BT-48) eine Umsatzsteuer-Identifikationsnummer angeben."},
    {"BR-O-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „nicht steuerbar“ (O) verlangt dass weder Verkäufer (BT-31) noch Steuervertreter (BT-63) noch Käufer (BT-48) eine Umsatzsteuer-Identifikationsnummer angeben."},
    {"BR-O-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „nicht steuerbar“ (O) verlangt dass weder Verkäufer (BT-31) noch Steuervertreter (BT-63) noch Käufer (BT-48) eine Umsatzsteuer-Identifikationsnummer angeben."},
    {"BR-O-05", F, "Der Steuersatz einer Position der Kategorie „nicht steuerbar“ (O) (BT-152) muss fehlen."},
    {"BR-O-06", F, "Der Steuersatz eines Nachlasses der Kategorie „nicht steuerbar“ (O) (BT-96) muss fehlen."},
    {"BR-O-07", F, "Der Steuersatz eines Zuschlags der Kategorie „nicht steuerbar“ (O) (BT-103) muss fehlen."},
    {"BR-O-08", F, "Die Bemessungsgrundlage der Kategorie „nicht steuerbar“ (O) (BT-116) muss der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-O-09", F, "Der Steuerbetrag der Kategorie „nicht steuerbar“ (O) (BT-117) muss 0 sein."},
    {"BR-O-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „nicht steuerbar“ (O) muss einen Befreiungsgrund (BT-120) oder dessen Code (BT-121) enthalten."},
    {"BR-IC-11", F, "Bei innergemeinschaftlicher Lieferung muss das Lieferdatum (BT-72) oder der Abrechnungszeitraum (BG-14) angegeben sein."},
    {"BR-IC-12", F, "Bei innergemeinschaftlicher Lieferung muss der Ländercode der Lieferanschrift (BT-80) angegeben sein."},
    {"BR-O-11", F, "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keine Umsatzsteueraufschlüsselung anderer Kategorien enthalten."},
    {"BR-O-12", F, "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keine Position anderer Kategorien enthalten."},
    {"BR-O-13", F, "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keinen Nachlass auf Dokumentebene anderer Kategorien enthalten."},
    {"BR-O-14", F, "Eine Rechnung mit der Kategorie „nicht steuerbar“ (O) darf keinen Zuschlag auf Dokumentebene anderer Kategorien enthalten."},
    {"BR-DEC-01", F, "Der Betrag eines Nachlasses auf Dokumentebene (BT-92) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-02", F, "Der Grundbetrag eines Nachlasses auf Dokumentebene (BT-93) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-05", F, "Der Betrag eines Zuschlags auf Dokumentebene (BT-99) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-06", F, "Der Grundbetrag eines Zuschlags auf Dokumentebene (BT-100) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-09", F, "Die Summe der Positionsbeträge (BT-106) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-10", F, "Die Summe der Nachlässe (BT-107) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-11", F, "Die Summe der Zuschläge (BT-108) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-12", F, "Der Gesamtbetrag ohne Umsatzsteuer (BT-109) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-13", F, "Der Umsatzsteuer-Gesamtbetrag (BT-110) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-14", F, "Der Gesamtbetrag mit Umsatzsteuer (BT-112) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-15", F, "Der Umsatzsteuer-Gesamtbetrag in Buchungswährung (BT-111) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-16", F, "Der gezahlte Betrag (BT-113) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-17", F, "Der Rundungsbetrag (BT-114) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-18", F, "Der fällige Zahlungsbetrag (BT-115) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-19", F, "Die Bemessungsgrundlage je Kategorie (BT-116) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-20", F, "Der Steuerbetrag je Kategorie (BT-117) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-23", F, "Der Nettobetrag einer Position (BT-131) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-24", F, "Der Betrag eines Positionsnachlasses (BT-136) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-25", F, "Der Grundbetrag eines Positionsnachlasses (BT-137) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-27", F, "Der Betrag eines Positionszuschlags (BT-141) darf höchstens zwei Nachkommastellen haben."},
    {"BR-DEC-28", F, "Der Grundbetrag eines Positionszuschlags (BT-142) darf höchstens zwei Nachkommastellen haben."},
    {"BR-CL-01", F, "Der Rechnungsartcode (BT-3) muss aus der Codeliste UNTDID 1001 stammen."},
    {"BR-CL-03", F, "Die Währungsangabe eines Betrags muss ein Währungscode nach ISO 4217 sein."},
    {"BR-CL-04", F, "Der Währungscode der Rechnung (BT-5) muss ein Code nach ISO 4217 sein."},
    {"BR-CL-05", F, "Der Code der Umsatzsteuer-Buchungswährung (BT-6) muss ein Code nach ISO 4217 sein."},
    {"BR-CL-06", F, "Der Code des Steuerzeitpunkts (BT-8) muss aus der Codeliste UNTDID 2005 stammen."},
    {"BR-CL-07", F, "Die Schema-Kennung der Objektkennung (BT-18) muss aus der Codeliste UNTDID 1153 stammen."},
    {"BR-CL-08", F, "Der Betreffcode einer Bemerkung (BT-21) muss aus der Codeliste UNTDID 4451 stammen."},
    {"BR-CL-10", F, "Die Schema-Kennung einer Partei-Kennung muss aus der ISO/IEC-6523-Liste stammen."},
    {"BR-CL-11", F, "Die Schema-Kennung einer Registernummer muss aus der ISO/IEC-6523-Liste stammen."},
    {"BR-CL-13", F, "Die Schema-Kennung der Artikelklassifizierung (BT-158) muss aus der Codeliste UNTDID 7143 stammen."},
    {"BR-CL-14", F, "Ländercodes müssen nach ISO 3166-1 angegeben sein."},
    {"BR-CL-15", F, "Das Herkunftsland des Artikels (BT-159) muss nach ISO 3166-1 angegeben sein."},
    {"BR-CL-16", F, "Der Code der Zahlungsart (BT-81) muss aus der Codeliste UNTDID 4461 stammen."},
    {"BR-CL-17", F, "Der Umsatzsteuer-Kategoriecode muss aus der Codeliste UNTDID 5305 (Auswahl) stammen."},
    {"BR-CL-18", F, "Der Umsatzsteuer-Kategoriecode muss aus der Codeliste UNTDID 5305 (Auswahl) stammen."},
    {"BR-CL-19", F, "Der Grundcode eines Nachlasses muss aus der Codeliste UNTDID 5189 stammen."},
    {"BR-CL-20", F, "Der Grundcode eines Zuschlags muss aus der Codeliste UNTDID 7161 stammen."},
    {"BR-CL-21", F, "Die Schema-Kennung der Standardkennung des Artikels (BT-157) muss aus der ISO/IEC-6523-Liste stammen."},
    {"BR-CL-22", F, "Der Code des Befreiungsgrunds (BT-121) muss aus der VATEX-Codeliste stammen."},
    {"BR-CL-23", F, "Die Mengeneinheit muss aus UN/ECE-Empfehlung 20 oder 21 stammen."},
    {"BR-CL-24", F, "Der MIME-Typ einer eingebetteten Anlage (BT-125) ist nicht zugelassen."},
    {"BR-CL-25", F, "Die Schema-Kennung einer elektronischen Adresse muss aus der EAS-Codeliste stammen."},
    {"BR-CL-26", F, "Die Schema-Kennung der Lieferortkennung (BT-71) muss aus der ISO/IEC-6523-Liste stammen."},
    {"BR-AF-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „IGIC (Kanarische Inseln)“ (L) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie."},
    {"BR-AF-02", F, "Eine Position der Kategorie „IGIC (Kanarische Inseln)“ (L) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AF-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „IGIC (Kanarische Inseln)“ (L) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AF-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „IGIC (Kanarische Inseln)“ (L) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AF-05", F, "Der Steuersatz einer Position der Kategorie „IGIC (Kanarische Inseln)“ (L) (BT-152) darf nicht negativ sein."},
    {"BR-AF-06", F, "Der Steuersatz eines Nachlasses der Kategorie „IGIC (Kanarische Inseln)“ (L) (BT-96) darf nicht negativ sein."},
    {"BR-AF-07", F, "Der Steuersatz eines Zuschlags der Kategorie „IGIC (Kanarische Inseln)“ (L) (BT-103) darf nicht negativ sein."},
    {"BR-AF-08", F, "Die Bemessungsgrundlage der Kategorie „IGIC (Kanarische Inseln)“ (L) (BT-116) muss je Steuersatz der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-AF-09", F, "Der Steuerbetrag der Kategorie „IGIC (Kanarische Inseln)“ (L) (BT-117) muss Bemessungsgrundlage (BT-116) × Steuersatz (BT-119) / 100 entsprechen."},
    {"BR-AF-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „IGIC (Kanarische Inseln)“ (L) darf keinen Befreiungsgrund (BT-120, BT-121) enthalten."},
    {"BR-AG-01", F, "Positionen, Nachlässe oder Zuschläge der Kategorie „IPSI (Ceuta und Melilla)“ (M) verlangen eine Umsatzsteueraufschlüsselung (BG-23) dieser Kategorie."},
    {"BR-AG-02", F, "Eine Position der Kategorie „IPSI (Ceuta und Melilla)“ (M) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AG-03", F, "Ein Nachlass auf Dokumentebene der Kategorie „IPSI (Ceuta und Melilla)“ (M) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AG-04", F, "Ein Zuschlag auf Dokumentebene der Kategorie „IPSI (Ceuta und Melilla)“ (M) verlangt die Umsatzsteuer-Identifikationsnummer oder Steuernummer des Verkäufers (BT-31, BT-32) oder die des Steuervertreters (BT-63)."},
    {"BR-AG-05", F, "Der Steuersatz einer Position der Kategorie „IPSI (Ceuta und Melilla)“ (M) (BT-152) darf nicht negativ sein."},
    {"BR-AG-06", F, "Der Steuersatz eines Nachlasses der Kategorie „IPSI (Ceuta und Melilla)“ (M) (BT-96) darf nicht negativ sein."},
    {"BR-AG-07", F, "Der Steuersatz eines Zuschlags der Kategorie „IPSI (Ceuta und Melilla)“ (M) (BT-103) darf nicht negativ sein."},
    {"BR-AG-08", F, "Die Bemessungsgrundlage der Kategorie „IPSI (Ceuta und Melilla)“ (M) (BT-116) muss je Steuersatz der Summe der Positionsbeträge abzüglich der Nachlässe und zuzüglich der Zuschläge dieser Kategorie entsprechen."},
    {"BR-AG-09", F, "Der Steuerbetrag der Kategorie „IPSI (Ceuta und Melilla)“ (M) (BT-117) muss Bemessungsgrundlage (BT-116) × Steuersatz (BT-119) / 100 entsprechen."},
    {"BR-AG-10", F, "Die Umsatzsteueraufschlüsselung der Kategorie „IPSI (Ceuta und Melilla)“ (M) darf keinen Befreiungsgrund (BT-120, BT-121) enthalten."},
    {"BR-B-01", F, "Die Kategorie „Split Payment“ (B) ist nur bei italienischen Anschriften zulässig."},
    {"BR-B-02", F, "Die Kategorie „Split Payment“ (B) darf nicht zusammen mit dem Normalsatz (S) vorkommen."},
};

// An id ending in '*' stands for its whole family.
const std::vector<RuleLeftOut> kLeftOut = {
    {"BR-CO-25", "nicht in den Prüfartefakten dieser Fassung enthalten: kein Orakel, gegen das sie zu prüfen wäre"},
    {"UBL-CR-*", "Syntaxregeln: prüfen Elemente, die das Modell nicht liest; gehören zur Schemaprüfung"},
    {"UBL-DT-*", "Syntaxregeln der Datentypen: gehören zur Schemaprüfung"},
    {"UBL-SR-*", "Syntaxregeln (höchstens einmal vorkommende Elemente): gehören zur Schemaprüfung"},
    {"CII-DT-*", "Syntaxregeln der Datentypen: gehören zur Schemaprüfung"},
    {"CII-SR-*", "Syntaxregeln: gehören zur Schemaprüfung"},
    {"BR-DEX-*", "Regeln der XRechnung-Erweiterung (Teilpositionen, Zahlungen Dritter): nicht im Modell"},
    {"BR-DE-TMP-32", "nur ein Hinweis (Stufe „information“), weder Fehler noch Warnung"},
};

}  // namespace

// A linear scan over kRules by exact id. Ids not in this table are passed on to FindGermanRule,
// and whatever that returns, null included, is the result. Fire handles a null result.
const RuleText *FindRule(std::string_view id) {
    for (const RuleText &rule : kRules)
        if (rule.id == id)
            return &rule;
    return FindGermanRule(id);
}

// An entry ending in '*' covers its family: "UBL-CR-*" matches "UBL-CR-123", but not "UBL-CR-"
// alone (nothing after the prefix) and not "UBL-CR-12a" (a non-digit suffix). Any other entry must
// match the id exactly.
bool IsRuleLeftOut(std::string_view id) {
    return std::any_of(kLeftOut.begin(), kLeftOut.end(), [&](const RuleLeftOut &rule) {
        if (rule.id.ends_with('*')) {
            // The family is the entry's id without the trailing '*', e.g. "UBL-CR-".
            const std::string_view family = rule.id.substr(0, rule.id.size() - 1);
            return id.starts_with(family) && id.size() > family.size() &&
                   id.substr(family.size()).find_first_not_of("0123456789") == std::string_view::npos;
        }
        return rule.id == id;
    });
}

// Only Fatal reads "fatal"; every other flag is named "warning".
std::string_view FlagName(Flag flag) { return flag == Flag::Fatal ? "fatal" : "warning"; }

// Every firing of an id is counted, but only the first kMaxPlacesPerRule places are recorded as
// findings. Further firings just raise the count. The count is shared across all checkers that use
// the same Findings.
void Findings::Fire(std::string_view id, const std::string &where) {
    // A rule that fires on every one of fifty thousand lines says no more with each: its first
    // places are kept, the verdict is the same.
    auto count = fired_.find(id);
    // The first firing of an id creates its counter at 0; the increment below then brings it to 1.
    if (count == fired_.end())
        count = fired_.emplace(std::string(id), 0).first;
    // With a cap of N, firings 1 to N each add a finding and firing N+1 onward return here.
    if (++count->second > kMaxPlacesPerRule)
        return;
    // An id with no known text is still reported as Fatal, with the id itself as its text, so an
    // unknown rule still shows up in the results.
    const RuleText *rule = FindRule(id);
    findings_.push_back(Finding{std::string(id), rule ? rule->flag : Flag::Fatal,
                                rule ? std::string(rule->text) : std::string(id), where});
}

// Findings are appended in the order of these calls: core, VAT, decimal, code-list, then German
// rules. One Findings object is shared by all of them, so the per-rule cap applies across every
// checker.
std::vector<Finding> CheckInvoice(const Invoice &invoice) {
    Findings findings;
    CheckCoreRules(invoice, findings);
    CheckVatRules(invoice, findings);
    CheckDecimalRules(invoice, findings);
    CheckCodeRules(invoice, findings);
    CheckGermanRules(invoice, findings);
    // Take hands over the collected findings as the result of the check.
    return findings.Take();
}

}  // namespace einvoice
