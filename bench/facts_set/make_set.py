#!/usr/bin/python3
"""Makes a labelled set of German office documents for measuring the facts
read from documents (date, sender, kind, amount, number, IBAN) and the folder
suggestion. Seeded: the same seed gives the same documents and truth.

Born-digital PDFs are written with ReportLab (Debian's python3-reportlab);
a part is also "scanned": rasterised with Ghostscript, turned, blurred and
noised with Pillow, then made searchable with orvik-ocr.

Usage: make_set.py [--out DIR] [--count N] [--scanned N] [--seed S]
                   [--ocr PATH] [--jobs J]
"""
import argparse
import datetime as dt
import json
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from reportlab.lib.pagesizes import A4
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas

KINDS = ["Rechnung", "Gutschrift", "Mahnung", "Angebot", "Auftragsbestätigung",
         "Lieferschein", "Vertrag", "Kündigung", "Kontoauszug", "Lohnabrechnung",
         "Steuerbescheid", "Versicherungsschein", "Brief", "Sonstiges"]
# Kinds whose document states one total; the truth keeps its amount.
AMOUNT_KINDS = {"Rechnung", "Gutschrift", "Mahnung", "Angebot", "Auftragsbestätigung"}
MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
          "September", "Oktober", "November", "Dezember"]
MONTHS_SHORT = ["Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.",
                "Sept.", "Okt.", "Nov.", "Dez."]

# (canonical name, short name or None, street, postcode city, trade)
SENDERS = [
    ("Stadtwerke Mittelbach GmbH", "SWM", "Energieweg 4", "80331 Mittelbach", "energie"),
    ("Elektro Brandner GmbH & Co. KG", "Elektro Brandner", "Lindenstraße 17", "93047 Regensburg", "handwerk"),
    ("Telenord Kommunikation AG", "Telenord", "Funkturmallee 1", "20095 Hamburg", "telefon"),
    ("Versicherungsverein Hansa-Schutz a.G.", "Hansa-Schutz", "Ballindamm 40", "20095 Hamburg", "versicherung"),
    ("Finanzamt Oberweiler", None, "Steuerplatz 2", "54290 Oberweiler", "amt"),
    ("Volksbank Rheinaue eG", "VB Rheinaue", "Marktplatz 9", "55116 Mainz", "bank"),
    ("Sparkasse Talheim", None, "Bahnhofstraße 12", "74388 Talheim", "bank"),
    ("Schreinerei Holzapfel", None, "Am Sägewerk 3", "79098 Freiburg", "handwerk"),
    ("Dr. med. Annette Kessler", "Praxis Dr. Kessler", "Ärztehaus, Ringstraße 5", "69117 Heidelberg", "praxis"),
    ("Bürobedarf Lorenz KG", "Lorenz Bürobedarf", "Papiergasse 8", "04109 Leipzig", "handel"),
    ("Heizungsbau Kramer GmbH", "Kramer Heizung", "Kesselweg 21", "44135 Dortmund", "handwerk"),
    ("Autohaus Steinbach GmbH", "Autohaus Steinbach", "Industriestraße 60", "70173 Stuttgart", "handel"),
    ("Wohnbau Südhang eG", "Wohnbau Südhang", "Hangweg 2", "86150 Augsburg", "vermieter"),
    ("Kanzlei Wendt & Partner", "Kanzlei Wendt", "Justizstraße 11", "50667 Köln", "kanzlei"),
    ("Steuerberatung Albrecht", None, "Zahlenweg 7", "30159 Hannover", "kanzlei"),
    ("Gartenbau Grünwald", None, "Baumschulenweg 14", "01067 Dresden", "handwerk"),
    ("Druckerei Pfeiffer GmbH", "Pfeiffer Druck", "Setzerstraße 5", "90402 Nürnberg", "handel"),
    ("Lebensmittel Haas OHG", None, "Großmarkt 3", "60311 Frankfurt am Main", "handel"),
    ("Reisebüro Fernweh", None, "Hafenstraße 22", "28195 Bremen", "handel"),
    ("IT-Service Neumann", None, "Serverweg 1", "10115 Berlin", "dienst"),
    ("Malerbetrieb Farbig GmbH", "Maler Farbig", "Pinselgasse 9", "99084 Erfurt", "handwerk"),
    ("Krankenkasse Gesund Plus", "Gesund Plus", "Vorsorgeplatz 1", "53111 Bonn", "versicherung"),
    ("Mobilfunk Welle GmbH", "Welle Mobil", "Antennenweg 33", "40213 Düsseldorf", "telefon"),
    ("Zahnarztpraxis Dr. Berger", None, "Lindenallee 2", "48143 Münster", "praxis"),
    ("Kfz-Werkstatt Ölwechsel Meier", "Werkstatt Meier", "Tankstraße 19", "66111 Saarbrücken", "handwerk"),
    ("Musikschule Klangraum e.V.", "Klangraum", "Notenweg 6", "24103 Kiel", "dienst"),
    ("Fitnessstudio Kraftwerk", None, "Hantelgasse 4", "18055 Rostock", "dienst"),
    ("Verlag Morgenpost Medien GmbH", "Morgenpost", "Pressehaus 1", "39104 Magdeburg", "dienst"),
    ("Dachdeckerei Ziegler", None, "Firstweg 8", "34117 Kassel", "handwerk"),
    ("Möbelhaus Wohnwelt GmbH", "Wohnwelt", "Sofastraße 100", "68159 Mannheim", "handel"),
    ("Hausverwaltung Obermaier", None, "Verwalterweg 3", "94032 Passau", "vermieter"),
    ("Sanitär Wasserfall GmbH", "Wasserfall Sanitär", "Rohrgasse 12", "23552 Lübeck", "handwerk"),
    ("Bauunternehmung Fundament AG", "Fundament AG", "Betonring 50", "45127 Essen", "handwerk"),
    ("Gemeindeverwaltung Kleinried", None, "Rathausplatz 1", "87629 Kleinried", "amt"),
    ("Schornsteinfeger Rußmann", None, "Kaminweg 2", "35037 Marburg", "handwerk"),
    ("Optik Scharfblick", None, "Brillenstraße 7", "72070 Tübingen", "handel"),
    ("Tierarztpraxis Pfötchen", None, "Wiesenweg 15", "26122 Oldenburg", "praxis"),
    ("Energiehandel Nordlicht GmbH", "Nordlicht Energie", "Windparkstraße 2", "25813 Husum", "energie"),
    ("Spedition Rasch & Söhne", "Spedition Rasch", "Logistikring 44", "47051 Duisburg", "handel"),
    ("Arbeitgeber Feinmechanik Vogt GmbH", "Feinmechanik Vogt", "Präzisionsweg 1", "73430 Aalen", "arbeitgeber"),
    ("Softwarehaus Quellcode GmbH", "Quellcode", "Bitstraße 8", "76131 Karlsruhe", "arbeitgeber"),
    ("Rentenkasse Mittelland", None, "Altersweg 5", "31134 Hildesheim", "amt"),
    ("Bäckerei Morgenrot", None, "Brotgasse 1", "97070 Würzburg", "handel"),
    ("Hausarztpraxis Sonnenberg", None, "Am Sonnenberg 9", "65183 Wiesbaden", "praxis"),
]

# Which kinds each trade sends, roughly as life has it.
TRADE_KINDS = {
    "energie": ["Rechnung", "Gutschrift", "Mahnung", "Vertrag", "Kündigung", "Brief"],
    "handwerk": ["Rechnung", "Angebot", "Auftragsbestätigung", "Mahnung", "Lieferschein", "Brief"],
    "telefon": ["Rechnung", "Vertrag", "Kündigung", "Mahnung", "Gutschrift", "Sonstiges"],
    "versicherung": ["Versicherungsschein", "Rechnung", "Brief", "Kündigung", "Sonstiges"],
    "amt": ["Steuerbescheid", "Brief", "Sonstiges"],
    "bank": ["Kontoauszug", "Brief", "Vertrag", "Sonstiges"],
    "praxis": ["Rechnung", "Brief", "Mahnung"],
    "handel": ["Rechnung", "Angebot", "Auftragsbestätigung", "Lieferschein", "Gutschrift", "Mahnung"],
    "vermieter": ["Vertrag", "Brief", "Kündigung", "Rechnung"],
    "kanzlei": ["Rechnung", "Brief", "Vertrag", "Sonstiges"],
    "dienst": ["Rechnung", "Vertrag", "Kündigung", "Brief", "Angebot"],
    "arbeitgeber": ["Lohnabrechnung", "Brief", "Vertrag"],
}

TITLES = {
    "Rechnung": ["Rechnung", "RECHNUNG", "Rechnung Nr. {num}"],
    "Gutschrift": ["Gutschrift", "Gutschrift Nr. {num}"],
    "Mahnung": ["Mahnung", "Zahlungserinnerung – 1. Mahnung", "2. Mahnung"],
    "Angebot": ["Angebot", "Angebot Nr. {num}", "Unverbindliches Angebot"],
    "Auftragsbestätigung": ["Auftragsbestätigung", "Auftragsbestätigung Nr. {num}"],
    "Lieferschein": ["Lieferschein", "Lieferschein Nr. {num}"],
    "Vertrag": ["Vertrag", "Mietvertrag", "Dienstleistungsvertrag", "Liefervertrag"],
    "Kündigung": ["Kündigung", "Kündigungsbestätigung", "Kündigung Ihres Vertrags"],
    "Kontoauszug": ["Kontoauszug", "Kontoauszug Nr. {short}"],
    "Lohnabrechnung": ["Lohnabrechnung", "Entgeltabrechnung", "Gehaltsabrechnung"],
    "Steuerbescheid": ["Bescheid über Einkommensteuer", "Steuerbescheid",
                       "Bescheid über Grundsteuer"],
    "Versicherungsschein": ["Versicherungsschein", "Versicherungspolice"],
    "Brief": ["", "Ihre Anfrage", "Information zu Ihrem Konto", "Änderung unserer Anschrift"],
    "Sonstiges": ["Mitteilung", "Hinweis", "Informationsblatt"],
}
NUMBER_LABELS = {
    "Rechnung": "Rechnungsnummer", "Gutschrift": "Gutschriftnummer", "Mahnung": "Rechnungsnummer",
    "Angebot": "Angebotsnummer", "Auftragsbestätigung": "Auftragsnummer",
    "Lieferschein": "Lieferscheinnummer", "Vertrag": "Vertragsnummer",
    "Kündigung": "Vertragsnummer", "Kontoauszug": "Kontonummer",
    "Lohnabrechnung": "Personalnummer", "Steuerbescheid": "Steuernummer",
    "Versicherungsschein": "Versicherungsnummer", "Brief": "Kundennummer",
    "Sonstiges": "Aktenzeichen",
}
DATE_LABELS = {
    "Rechnung": "Rechnungsdatum", "Gutschrift": "Datum", "Mahnung": "Datum",
    "Angebot": "Angebotsdatum", "Auftragsbestätigung": "Datum", "Lieferschein": "Lieferdatum",
    "Vertrag": "Datum", "Kündigung": "Datum", "Kontoauszug": "Erstellt am",
    "Lohnabrechnung": "Datum", "Steuerbescheid": "Bescheiddatum",
    "Versicherungsschein": "Ausstellungsdatum", "Brief": "Datum", "Sonstiges": "Datum",
}
RECIPIENTS = [("Frau", "Petra Sommerfeld", "Ahornweg 12", "80637 München"),
              ("Herrn", "Jonas Weißgerber", "Kirchgasse 3a", "97082 Würzburg"),
              ("Firma", "Müller Haustechnik", "Gewerbepark 7", "71229 Leonberg"),
              ("Herrn", "Dr. Klaus Ehrenfeld", "Parkstraße 88", "14467 Potsdam"),
              ("Frau", "Aylin Demir", "Rosenhof 4", "45127 Essen")]
ITEMS = ["Wartung Heizungsanlage", "Material laut Aufstellung", "Arbeitszeit Geselle",
         "Anfahrtspauschale", "Druckerpapier A4, 5 Kartons", "Toner schwarz",
         "Grundgebühr Monat", "Verbrauch Arbeitspreis", "Montage", "Beratung je Stunde",
         "Ersatzteil Ventil", "Entsorgung Altmaterial", "Lizenz Jahresabo", "Versandkosten"]
FILLER = ("Wir danken Ihnen für Ihr Vertrauen und stehen Ihnen für Rückfragen gerne "
          "zur Verfügung. Bitte beachten Sie die beigefügten Hinweise zu Ihren Rechten "
          "und Pflichten. Diese Mitteilung wurde maschinell erstellt. Änderungen "
          "vorbehalten. Es gelten unsere Allgemeinen Geschäftsbedingungen in der zum "
          "Zeitpunkt des Vertragsschlusses gültigen Fassung.")


def iban_de(rng):
    blz = "".join(rng.choice("0123456789") for _ in range(8))
    acct = "".join(rng.choice("0123456789") for _ in range(10))
    bban = blz + acct
    num = int(bban + "131400")  # D=13 E=14, "00" check placeholder
    check = 98 - num % 97
    return "DE%02d%s" % (check, bban)


def iban_valid(iban):
    s = iban[4:] + iban[:4]
    digits = "".join(str(int(c, 36)) for c in s)
    return int(digits) % 97 == 1


def spaced(iban):
    return " ".join(iban[i:i + 4] for i in range(0, len(iban), 4))


def broken_iban(rng, iban):
    while True:
        i = rng.randrange(4, len(iban))
        d = rng.choice("0123456789")
        bad = iban[:i] + d + iban[i + 1:]
        if bad != iban and not iban_valid(bad):
            return bad


def euro(value):
    """German money form: 1.234,56"""
    s = "%.2f" % value
    whole, frac = s.split(".")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return ".".join(groups) + "," + frac


def date_text(rng, d):
    form = rng.choice(["num", "num", "short_year", "long", "abbrev", "iso"])
    if form == "num":
        return d.strftime("%d.%m.%Y")
    if form == "short_year":
        return d.strftime("%d.%m.%y")
    if form == "long":
        return "%d. %s %d" % (d.day, MONTHS[d.month - 1], d.year)
    if form == "abbrev":
        return "%d. %s %d" % (d.day, MONTHS_SHORT[d.month - 1], d.year)
    return d.isoformat()


# How often each kind comes: invoices most, as in an office's inbox.
KIND_WEIGHTS = {"Rechnung": 60, "Gutschrift": 18, "Mahnung": 20, "Angebot": 20,
                "Auftragsbestätigung": 18, "Lieferschein": 18, "Vertrag": 20, "Kündigung": 18,
                "Kontoauszug": 18, "Lohnabrechnung": 18, "Steuerbescheid": 18,
                "Versicherungsschein": 18, "Brief": 24, "Sonstiges": 12}
NUMBER_PREFIX = {"Rechnung": "RE", "Gutschrift": "GS", "Mahnung": "RE", "Angebot": "AN",
                 "Auftragsbestätigung": "AB", "Lieferschein": "LS", "Vertrag": "V",
                 "Kündigung": "V", "Kontoauszug": "", "Lohnabrechnung": "P",
                 "Versicherungsschein": "VS", "Brief": "KD", "Sonstiges": "AZ"}


def pick_sender(rng, kind, index):
    """The first documents go one to each sender, so that every sender is in the set."""
    if index <= len(SENDERS):
        sender = SENDERS[index - 1]
        if kind in TRADE_KINDS[sender[4]]:
            return sender
    return rng.choice([s for s in SENDERS if kind in TRADE_KINDS[s[4]]])


def make_doc(rng, index):
    kinds = list(KIND_WEIGHTS)
    kind = rng.choices(kinds, weights=[KIND_WEIGHTS[k] for k in kinds])[0]
    if index <= len(SENDERS):
        kind = rng.choice(TRADE_KINDS[SENDERS[index - 1][4]])
    sender = pick_sender(rng, kind, index)
    name, short, street, city, trade = sender
    has_date = rng.random() > 0.07
    date = dt.date(2019, 1, 1) + dt.timedelta(days=rng.randrange(0, 8 * 365 - 20))
    if date > dt.date(2026, 12, 14):
        date = dt.date(2026, 12, 14)
    number = "%s-%d-%05d" % (NUMBER_PREFIX.get(kind, "KD"), date.year, rng.randrange(1, 99999))
    if kind == "Kontoauszug":
        number = "%010d" % rng.randrange(10 ** 9, 10 ** 10)
    if kind == "Steuerbescheid":
        number = "%03d/%03d/%05d" % (rng.randrange(1, 999), rng.randrange(1, 999),
                                     rng.randrange(1, 99999))
    title = rng.choice(TITLES[kind]).format(num=number, short=rng.randrange(1, 12))
    sender_iban = iban_de(rng) if trade not in ("amt",) or rng.random() < 0.5 else iban_de(rng)
    iban_mode = rng.choice(["valid", "valid", "valid", "broken", "none"])
    if kind in ("Lohnabrechnung", "Lieferschein"):
        iban_mode = "none"
    shown_iban = sender_iban if iban_mode == "valid" else (
        broken_iban(rng, sender_iban) if iban_mode == "broken" else None)
    doc = {
        "index": index, "kind": kind, "title": title, "date": date if has_date else None,
        "number": number, "sender": sender, "shown_name": short if (short and rng.random() < 0.35) else name,
        "recipient": rng.choice(RECIPIENTS), "letterhead": rng.choice(["left", "right", "center"]),
        "date_style": rng.choice(["line", "labelled", "labelled", "both"]),
        "date_text": date_text(rng, date), "pages": rng.choice([1, 1, 1, 2, 2, 3]),
        "iban_mode": iban_mode, "shown_iban": shown_iban,
        "traps": [t for t in ("reference", "old_date", "due_date", "long_number") if rng.random() < 0.4],
    }
    items = []
    if kind in AMOUNT_KINDS or kind == "Lieferschein":
        for _ in range(rng.randrange(2, 9 if doc["pages"] == 1 else 25)):
            qty = rng.randrange(1, 6)
            price = round(rng.uniform(3, 480), 2)
            items.append((rng.choice(ITEMS), qty, price, round(qty * price, 2)))
    doc["items"] = items
    doc["number_shown"] = kind not in ("Brief", "Sonstiges") or rng.random() < 0.5
    if not has_date:
        # Only traps without a date: a dated reference would give the document a date.
        doc["traps"] = [t for t in doc["traps"] if t == "long_number"]
    net = round(sum(i[3] for i in items), 2)
    vat = round(net * 0.19, 2)
    doc["net"], doc["vat"], doc["total"] = net, vat, round(net + vat, 2)
    if kind == "Mahnung":
        doc["fee"] = 5.0
        doc["total"] = round(doc["total"] + doc["fee"], 2)
    doc["old_date"] = date - dt.timedelta(days=rng.randrange(40, 900))
    doc["due_date"] = date + dt.timedelta(days=rng.choice([14, 30]))
    doc["ref_date"] = date - dt.timedelta(days=rng.randrange(3, 200))
    return doc


def truth_of(doc, file_name, scanned_from=None):
    name = doc["sender"][0]
    kind = doc["kind"]
    amount = None
    if kind in AMOUNT_KINDS and doc["items"]:
        amount = {"value": "%.2f" % doc["total"], "currency": "EUR"}
    return {
        "file": file_name,
        "scanned": scanned_from is not None,
        "scanned_from": scanned_from,
        "pages": doc["pages"],
        "date": doc["date"].isoformat() if doc["date"] else None,
        "sender": name,
        "kind": kind,
        "amount": amount,
        "number": doc["number"] if doc["number_shown"] else None,
        "iban": doc["shown_iban"] if doc["iban_mode"] == "valid" else None,
        "folder": "%s/%s" % (safe_folder(name), kind),
        "traps": doc["traps"] + (["broken_iban"] if doc["iban_mode"] == "broken" else [])
                 + ([] if doc["date"] else ["no_date"]),
    }


def safe_folder(name):
    return name.replace("/", "-").strip()


def draw(c, text, x, y, align):
    """text at y: from x (left), ending 20 mm from the right edge (right), or centred on A4."""
    if align == "left":
        c.drawString(x, y, text)
    elif align == "right":
        c.drawRightString(A4[0] - 20 * mm, y, text)
    else:
        c.drawCentredString(A4[0] / 2, y, text)


class Writer:
    """Lays text top-down on A4 pages, starting a new page when full."""

    def __init__(self, path, doc):
        self.c = canvas.Canvas(path, pagesize=A4, invariant=1)
        self.c.setTitle("")
        self.doc = doc
        self.w, self.h = A4
        self.y = self.h - 20 * mm
        self.page = 1

    def need(self, space):
        if self.y - space < 30 * mm:
            self.footer()
            self.c.showPage()
            self.page += 1
            self.y = self.h - 20 * mm
            self.c.setFont("Helvetica", 8)
            self.c.drawRightString(self.w - 20 * mm, self.y, "Seite %d" % self.page)
            self.y -= 10 * mm

    def line(self, text, size=10, font="Helvetica", x=25 * mm, align="left", gap=1.35):
        self.need(size * gap)
        self.c.setFont(font, size)
        draw(self.c, text, x, self.y, align)
        self.y -= size * gap

    def para(self, text, size=10, width=95):
        words, cur = text.split(), ""
        for w in words:
            if len(cur) + len(w) + 1 > width:
                self.line(cur, size)
                cur = w
            else:
                cur = (cur + " " + w).strip()
        if cur:
            self.line(cur, size)

    def footer(self):
        name, short, street, city, _ = self.doc["sender"]
        c = self.c
        c.setFont("Helvetica", 7)
        y = 18 * mm
        parts = ["%s · %s · %s" % (name, street, city)]
        reg = "Amtsgericht %s HRB %d" % (city.split(" ", 1)[1], 10000 + self.doc["index"] * 7)
        parts.append("%s · USt-IdNr. DE%09d" % (reg, 100000000 + self.doc["index"] * 3917))
        if self.doc["shown_iban"] and self.doc["iban_footer"]:
            parts.append("Bankverbindung: IBAN %s · BIC GENODEF1XXX" % spaced(self.doc["shown_iban"]))
        for p in parts:
            c.drawCentredString(self.w / 2, y, p)
            y -= 9

    def save(self):
        self.footer()
        self.c.showPage()
        self.c.save()


def write_pdf(rng, doc, path):
    name, short, street, city, _ = doc["sender"]
    shown = doc["shown_name"]
    d = doc["date"]
    wr = Writer(path, doc)
    doc["iban_footer"] = rng.random() < 0.6
    # Letterhead.
    align = doc["letterhead"]
    wr.line(shown, 16, "Helvetica-Bold", align=align)
    wr.line("%s · %s" % (street, city), 9, align=align)
    wr.line("Telefon 0%d %d · info@%s.de" % (rng.randrange(200, 999), rng.randrange(10000, 999999),
                                            short.split()[0].lower() if short else "kontakt"), 9, align=align)
    wr.y -= 10 * mm
    # Address window with the sender's return line.
    wr.line("%s, %s, %s" % (name, street, city), 6)
    salutation, rname, rstreet, rcity = doc["recipient"]
    for t in (salutation, rname, rstreet, rcity):
        wr.line(t, 10)
    wr.y -= 6 * mm
    # Date line and labelled facts.
    place = city.split(" ", 1)[1]
    if d and doc["date_style"] in ("line", "both"):
        wr.line("%s, %s" % (place, doc["date_text"] if doc["date_style"] == "line"
                            else d.strftime("%d.%m.%Y")), 10, align="right")
    labels = []
    if doc["number_shown"]:
        labels.append((NUMBER_LABELS[doc["kind"]], doc["number"]))
    if d and doc["date_style"] in ("labelled", "both"):
        labels.append((DATE_LABELS[doc["kind"]], doc["date_text"]))
    if "reference" in doc["traps"]:
        labels.append(("Ihr Zeichen", "%d/%s" % (rng.randrange(10000000, 99999999),
                                                 doc["ref_date"].strftime("%d.%m.%Y"))))
    if "long_number" in doc["traps"]:
        labels.append(("Vorgang", "%d%s" % (rng.randrange(1000, 9999),
                                                 doc["ref_date"].strftime("%d%m%Y"))))
    for k, v in labels:
        wr.line("%s: %s" % (k, v), 9, x=120 * mm)
    wr.y -= 6 * mm
    if doc["title"]:
        wr.line(doc["title"], 14, "Helvetica-Bold")
    wr.y -= 3 * mm
    wr.line("Sehr geehrte Damen und Herren," if salutation == "Firma"
            else "Guten Tag %s %s," % ("Frau" if salutation == "Frau" else "Herr", rname.split()[-1]), 10)
    if "old_date" in doc["traps"]:
        wr.para("bezugnehmend auf Ihr Schreiben vom %s teilen wir Ihnen Folgendes mit." %
                doc["old_date"].strftime("%d.%m.%Y"))
    body = {
        "Rechnung": "für die erbrachten Leistungen berechnen wir Ihnen wie folgt:",
        "Gutschrift": "wir schreiben Ihnen folgende Beträge gut:",
        "Mahnung": "leider konnten wir bis heute keinen Zahlungseingang für die unten "
                   "genannte Rechnung feststellen. Wir bitten um Ausgleich des offenen Betrags.",
        "Angebot": "gerne bieten wir Ihnen folgende Leistungen an:",
        "Auftragsbestätigung": "wir bestätigen Ihren Auftrag wie folgt:",
        "Lieferschein": "mit dieser Sendung liefern wir Ihnen:",
        "Vertrag": "zwischen den Parteien wird folgender Vertrag geschlossen.",
        "Kündigung": "hiermit bestätigen wir die Kündigung Ihres Vertrags zum nächstmöglichen Termin.",
        "Kontoauszug": "nachstehend die Umsätze Ihres Kontos im Abrechnungszeitraum.",
        "Lohnabrechnung": "anbei Ihre Abrechnung der Brutto-/Nettobezüge für den Monat.",
        "Steuerbescheid": "aufgrund Ihrer Erklärung wird die Steuer wie folgt festgesetzt.",
        "Versicherungsschein": "wir freuen uns, Ihnen Ihren Versicherungsschein zu übersenden.",
        "Brief": "wir möchten Sie über eine Änderung informieren.",
        "Sonstiges": "zu Ihrer Information übersenden wir Ihnen die folgende Mitteilung.",
    }[doc["kind"]]
    wr.para(body)
    wr.y -= 3 * mm
    if doc["items"]:
        wr.line("Pos.  Bezeichnung                                   Menge      Einzelpreis          Gesamt",
                9, "Courier-Bold")
        for n, (what, qty, price, tot) in enumerate(doc["items"], 1):
            wr.line("%-5d %-45s %5d %13s EUR %11s EUR" % (n, what, qty, euro(price), euro(tot)),
                    9, "Courier")
        if doc["kind"] != "Lieferschein":
            wr.y -= 2 * mm
            wr.line("Nettobetrag: %s EUR" % euro(doc["net"]), 10, align="right")
            wr.line("zzgl. 19 %% USt.: %s EUR" % euro(doc["vat"]), 10, align="right")
            if doc["kind"] == "Mahnung":
                wr.line("Mahngebühr: %s EUR" % euro(doc["fee"]), 10, align="right")
            label = {"Rechnung": "Rechnungsbetrag", "Gutschrift": "Gutschriftbetrag",
                     "Mahnung": "Offener Betrag", "Angebot": "Angebotssumme",
                     "Auftragsbestätigung": "Gesamtbetrag"}[doc["kind"]]
            wr.line("%s: %s EUR" % (label, euro(doc["total"])), 11, "Helvetica-Bold", align="right")
            wr.y -= 3 * mm
    if doc["kind"] in ("Rechnung", "Mahnung") and "due_date" in doc["traps"]:
        wr.para("Bitte überweisen Sie den Betrag bis zum %s." % doc["due_date"].strftime("%d.%m.%Y"))
    if doc["shown_iban"] and not doc["iban_footer"]:
        wr.para("Bitte überweisen Sie auf unser Konto IBAN %s%s." %
                (spaced(doc["shown_iban"]), " unter Angabe der Nummer %s" % doc["number"]
                 if doc["number_shown"] else ""))
    # Further pages: terms and conditions until the page count is reached.
    while wr.page < doc["pages"]:
        wr.para(FILLER)
        if wr.page < doc["pages"]:
            wr.y -= 2 * mm
    wr.y -= 4 * mm
    wr.line("Mit freundlichen Grüßen", 10)
    wr.y -= 6 * mm
    wr.line(shown if rng.random() < 0.5 else name, 10)
    wr.save()


def recognise(ocr, images, target, stem):
    """The pictures made searchable as one PDF by orvik-ocr; stem back, or an error raised."""
    r = subprocess.run(["nice", "-n", "10", ocr, "--lang", "deu", "--force"] + images + ["-o", target],
                       capture_output=True, text=True)
    if r.returncode not in (0, 3):
        raise RuntimeError("orvik-ocr %s: %s" % (stem, r.stderr.strip()))
    return stem


def scan(pdf, stem, out, dpi, seed, ocr):
    """Rasterises, spoils a little and runs the result through our OCR road."""
    from PIL import Image, ImageFilter
    rng = random.Random(seed)
    tmp = os.path.join(out, "work", stem)
    os.makedirs(tmp, exist_ok=True)
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray",
                    "-r%d" % dpi, "-o", os.path.join(tmp, "raw-%03d.png"), pdf], check=True)
    pages = sorted(p for p in os.listdir(tmp) if p.startswith("raw-"))
    images = []
    for p in pages:
        im = Image.open(os.path.join(tmp, p)).convert("L")
        im = im.rotate(rng.uniform(-1.5, 1.5), resample=Image.BICUBIC, expand=False, fillcolor=255)
        im = im.filter(ImageFilter.GaussianBlur(rng.uniform(0.3, 0.9)))
        noise = Image.effect_noise(im.size, rng.uniform(8, 20))
        im = Image.blend(im, noise, 0.12)
        dst = os.path.join(tmp, p.replace("raw-", "scan-"))
        im.save(dst, dpi=(dpi, dpi))
        images.append(dst)
    return recognise(ocr, images, os.path.join(out, "docs", stem + ".pdf"), stem)


def write_truth(a, truth):
    aliases = {s[0]: [s[1]] for s in SENDERS if s[1]}
    part = os.path.join(a.out, "truth.json.part")
    with open(part, "w", encoding="utf-8") as f:
        json.dump({"seed": a.seed, "aliases": aliases, "documents": truth}, f,
                  ensure_ascii=False, indent=1)
    os.replace(part, os.path.join(a.out, "truth.json"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default="/tmp/facts_set")
    ap.add_argument("--count", type=int, default=320, help="born-digital documents")
    ap.add_argument("--scanned", type=int, default=70, help="of those also scanned")
    ap.add_argument("--seed", type=int, default=20261214)
    ap.add_argument("--ocr", default="orvik-ocr")
    ap.add_argument("--jobs", type=int, default=2)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    docs_dir = os.path.join(a.out, "docs")
    os.makedirs(docs_dir, exist_ok=True)
    truth = []
    docs = []
    for i in range(1, a.count + 1):
        doc = make_doc(rng, i)
        stem = "doc-%04d" % i
        write_pdf(rng, doc, os.path.join(docs_dir, stem + ".pdf"))
        truth.append(truth_of(doc, "docs/%s.pdf" % stem))
        docs.append((doc, stem))
    # The truth is written now and again after every scan, so that a long OCR run
    # cut short still leaves a usable set.
    write_truth(a, truth)
    chosen = rng.sample(docs, min(a.scanned, len(docs)))
    jobs = []
    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for doc, stem in chosen:
            dpi = rng.choice([200, 300])
            jobs.append((doc, stem, dpi, pool.submit(scan, os.path.join(docs_dir, stem + ".pdf"),
                                                     "scan-" + stem[4:], a.out, dpi,
                                                     rng.randrange(1 << 30), a.ocr)))
        for doc, stem, dpi, fut in jobs:
            try:
                s = fut.result()
            except Exception as e:  # one failed scan must not cost the whole set
                print("scan of %s failed: %s" % (stem, e), file=sys.stderr)
                continue
            t = truth_of(doc, "docs/%s.pdf" % s, scanned_from="docs/%s.pdf" % stem)
            t["dpi"] = dpi
            truth.append(t)
            write_truth(a, truth)
    write_truth(a, truth)
    kinds = {}
    for t in truth:
        kinds[t["kind"]] = kinds.get(t["kind"], 0) + 1
    print("%d documents (%d scanned) from %d senders in %s" %
          (len(truth), sum(t["scanned"] for t in truth), len({t["sender"] for t in truth}), a.out))
    for k in KINDS:
        print("  %-22s %d" % (k, kinds.get(k, 0)))


if __name__ == "__main__":
    main()
