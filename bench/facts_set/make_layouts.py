#!/usr/bin/python3
"""Makes a second labelled set of German documents for the facts, in other layouts than
make_set.py: letterhead left, right, centred or only in the footer; invoices with direct debit
from the customer's account, doctors' invoices, credit notes paid to the customer's account,
reminders with fees and interest, cost estimates, tax and fine notices, bank statements,
payslips, contracts signed by both parties and insurance policies. The truth is what the
generator put on the page; it also names the customer's own IBAN where the page shows one, so a
reader that takes it for the sender's is caught.

Usage: make_layouts.py [--out DIR] [--per-kind N] [--scanned N] [--seed S] [--ocr PATH] [--jobs J]

Born-digital PDFs come from ReportLab; --scanned of them are also drawn as 200 dpi grey pictures
with a little noise and a skew of up to 1 degree (Ghostscript, Pillow) and made searchable with
orvik-ocr. truth.json has the fields of make_set.py's and `customer_iban`.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_set  # noqa: E402
from make_set import MONTHS, euro, iban_de, spaced  # noqa: E402  (the same IBANs, money and month names)


# (name, street, postcode and town, legal line or None); invented.
FIRMS = [
    ("Elektrotechnik Sonnleitner GmbH", "Schaltweg 3", "93055 Regensburg", "Amtsgericht Regensburg HRB 4471"),
    ("Haustechnik Brückner & Sohn KG", "Rohrstraße 18", "09111 Chemnitz", "Amtsgericht Chemnitz HRA 2210"),
    ("Stadtwerke Lindenau GmbH", "Kraftwerkstraße 1", "04177 Leipzig", "Amtsgericht Leipzig HRB 9081"),
    ("Glasfaser Nordwest AG", "Lichtleiterweg 5", "26121 Oldenburg", "Amtsgericht Oldenburg HRB 30112"),
    ("Möbelwerkstatt Eichenhof GmbH", "Hobelbank 2", "34117 Kassel", "Amtsgericht Kassel HRB 7765"),
    ("Autoservice Drehmoment GmbH", "Kolbenring 40", "38100 Braunschweig", "Amtsgericht Braunschweig HRB 5532"),
    ("Gartenland Wiesengrund GmbH", "Am Gewächshaus 7", "99423 Weimar", "Amtsgericht Jena HRB 50231"),
    ("Bürotechnik Falkenstein OHG", "Druckerstraße 11", "66111 Saarbrücken", "Amtsgericht Saarbrücken HRA 1189"),
    ("Malermeister Ostendorf GmbH", "Farbenweg 9", "48143 Münster", "Amtsgericht Münster HRB 17742"),
    ("Kältetechnik Polar GmbH", "Eisweg 21", "24103 Kiel", "Amtsgericht Kiel HRB 22019"),
]
DOCTORS = [
    ("Dr. med. Friederike Albers", "Praxis für Innere Medizin", "Domplatz 4", "39104 Magdeburg"),
    ("Dr. med. dent. Jakob Reinhardt", "Zahnarztpraxis", "Lindenhof 12", "72070 Tübingen"),
    ("Dr. med. Selma Yilmaz", "Hautarztpraxis", "Marktstraße 30", "55116 Mainz"),
]
INSURERS = [
    ("Rheintal Versicherung AG", "Policenplatz 1", "50667 Köln", "Amtsgericht Köln HRB 88120"),
    ("Nordsee Lebensversicherung a.G.", "Deichstraße 8", "20459 Hamburg", "Amtsgericht Hamburg HRB 40021"),
]
BANKS = [
    ("Raiffeisenbank Auental eG", "Bankplatz 2", "84028 Landshut", "Genossenschaftsregister Landshut GnR 112"),
    ("Kreissparkasse Hohenmoor", "Sparkassenstraße 1", "21682 Stade", None),
]
OFFICES = {
    "Steuerbescheid": [("Finanzamt Lindenberg", "Steuerstraße 10", "88161 Lindenberg"),
                       ("Finanzamt Kronach", "Amtsgasse 3", "96317 Kronach")],
    "Bußgeldbescheid": [("Landkreis Wesermarsch", "Poggenburger Straße 15", "26919 Brake"),
                        ("Stadt Hildburg Bußgeldstelle", "Rathausmarkt 1", "98646 Hildburg")],
}
EMPLOYERS = [
    ("Präzisionsguss Ahlborn GmbH", "Gießereiweg 6", "59494 Soest", "Amtsgericht Arnsberg HRB 9934"),
    ("Logistikzentrum Weserbogen GmbH", "Hafenkante 22", "28197 Bremen", "Amtsgericht Bremen HRB 31544"),
]
LANDLORDS = [
    ("Wohnungsgesellschaft Talblick eG", "Talstraße 50", "79098 Freiburg", "Genossenschaftsregister Freiburg GnR 301"),
    ("Immobilien Sternberg GmbH", "Sternplatz 3", "86150 Augsburg", "Amtsgericht Augsburg HRB 28810"),
]
CUSTOMERS = [("Frau", "Marlene Hofstätter", "Birkenweg 14", "83022 Rosenheim"),
             ("Herrn", "Tobias Kranich", "Mühlgasse 2", "96047 Bamberg"),
             ("Frau", "Dr. Ines Wallraff", "Uferstraße 7b", "01097 Dresden"),
             ("Herrn", "Yusuf Arslan", "Lerchenfeld 21", "45879 Gelsenkirchen")]
ITEMS = ["Fehlersuche Verteilung", "Austausch Sicherungsautomat", "Kleinmaterial", "Anfahrt Zone 2",
         "Wartung Kälteanlage", "Kältemittel R32, 2 kg", "Arbeitsstunde Meister", "Arbeitsstunde Geselle",
         "Lackierung Tür", "Ersatzteil Pumpe", "Entsorgung", "Fahrzeugpauschale"]

KINDS = ["Rechnung", "Arztrechnung", "Gutschrift", "Mahnung", "Kostenvoranschlag", "Steuerbescheid",
         "Bußgeldbescheid", "Kontoauszug", "Lohnabrechnung", "Vertrag", "Versicherungsschein"]
# The kind the truth names (a doctor's invoice is an invoice, a cost estimate an offer).
TRUTH_KIND = {"Arztrechnung": "Rechnung", "Kostenvoranschlag": "Angebot"}


def date_text(rng, d):
    """make_set.py's notations, and two more: without leading zeros, the day padded before a month's name."""
    form = rng.random()
    if form < 0.15:
        return "%d.%d.%d" % (d.day, d.month, d.year)
    if form < 0.3:
        return "%02d. %s %d" % (d.day, MONTHS[d.month - 1], d.year)
    return make_set.date_text(rng, d)


class Page:
    """Draws on A4 with a cursor from the top; the footer is drawn on every page."""

    def __init__(self, path, footer_lines):
        self.c = canvas.Canvas(path, pagesize=A4, invariant=1)
        self.c.setTitle("")
        self.w, self.h = A4
        self.y = self.h - 18 * mm
        self.footer_lines = footer_lines

    def text(self, s, size=10, font="Helvetica", x=25 * mm, align="left", gap=1.4):
        if self.y < 40 * mm:
            self.new_page()
        self.c.setFont(font, size)
        make_set.draw(self.c, s, x, self.y, align)
        self.y -= size * gap

    def pairs(self, rows, x_label=118 * mm, x_value=152 * mm, size=9):
        """An info block: labels in one column, values in another, each drawn on its own."""
        for label, value in rows:
            self.c.setFont("Helvetica", size)
            self.c.drawString(x_label, self.y, label)
            self.c.drawString(x_value, self.y, value)
            self.y -= size * 1.45

    def skip(self, amount):
        self.y -= amount

    def footer(self):
        self.c.setFont("Helvetica", 7)
        y = 20 * mm
        for line in self.footer_lines:
            self.c.drawCentredString(self.w / 2, y, line)
            y -= 9

    def new_page(self):
        self.footer()
        self.c.showPage()
        self.y = self.h - 20 * mm

    def save(self):
        self.footer()
        self.c.showPage()
        self.c.save()


def sender_of(rng, kind):
    if kind == "Arztrechnung":
        name, trade, street, city = rng.choice(DOCTORS)
        return {"name": name, "trade": trade, "street": street, "city": city, "legal": None}
    if kind in OFFICES:
        name, street, city = rng.choice(OFFICES[kind])
        return {"name": name, "trade": None, "street": street, "city": city, "legal": None}
    pool = {"Versicherungsschein": INSURERS, "Kontoauszug": BANKS, "Lohnabrechnung": EMPLOYERS,
            "Vertrag": LANDLORDS}.get(kind, FIRMS)
    name, street, city, legal = rng.choice(pool)
    return {"name": name, "trade": None, "street": street, "city": city, "legal": legal}


def make_doc(rng, kind, index):
    s = sender_of(rng, kind)
    date = dt.date(2024, 1, 1) + dt.timedelta(days=rng.randrange(0, 1000))
    doc = {"index": index, "kind": kind, "sender": s, "date": date, "date_text": date_text(rng, date),
           "customer": rng.choice(CUSTOMERS), "layout": rng.choice(["left", "right", "center", "footer"]),
           "sender_iban": iban_de(rng), "customer_iban": iban_de(rng),
           "customer_no": "%d" % rng.randrange(100000, 999999), "number": None, "amount": None,
           "show_sender_iban": rng.random() < 0.7, "show_customer_iban": False}
    return doc


def footer_lines(doc, with_iban):
    s = doc["sender"]
    lines = ["%s · %s · %s" % (s["name"], s["street"], s["city"])]
    second = []
    if s["legal"]:
        second.append(s["legal"])
    second.append("Steuernummer %03d/%03d/%05d" % (doc["index"] % 997, 100 + doc["index"] % 800, 10000 + doc["index"] * 13))
    lines.append(" · ".join(second))
    if with_iban:
        lines.append("Bankverbindung: %s · IBAN %s · BIC GENODEF1ABC" % (s["name"].split()[0] + " Bank", spaced(doc["sender_iban"])))
    return lines


def letterhead(p, doc):
    s = doc["sender"]
    if doc["layout"] == "footer":
        p.skip(12 * mm)
        return
    align = doc["layout"]
    if s["trade"]:
        p.text(s["trade"], 10, align=align)
    p.text(s["name"], 15, "Helvetica-Bold", align=align)
    p.text("%s · %s" % (s["street"], s["city"]), 9, align=align)
    p.text("Telefon 0%d %d" % (300 + doc["index"] % 600, 40000 + doc["index"] * 7), 9, align=align)
    p.skip(6 * mm)


def address(p, doc, return_line=True):
    s = doc["sender"]
    if return_line and doc["layout"] != "footer":
        p.text("%s · %s · %s" % (s["name"], s["street"], s["city"]), 6)
    sal, name, street, city = doc["customer"]
    for t in (sal, name, street, city):
        p.text(t, 10)
    p.skip(5 * mm)


def place(doc):
    return doc["sender"]["city"].split(" ", 1)[1]


def salutation(doc):
    sal, name, _, _ = doc["customer"]
    return "Sehr geehrte%s %s %s," % ("" if sal == "Frau" else "r", "Frau" if sal == "Frau" else "Herr", name.split()[-1])


def items_table(p, rng, n):
    rows = []
    for _ in range(n):
        qty = rng.randrange(1, 5)
        price = round(rng.uniform(8, 420), 2)
        rows.append((rng.choice(ITEMS), qty, price, round(qty * price, 2)))
    p.text("Pos.  Leistung                          Menge     Einzelpreis        Betrag", 9, "Courier-Bold")
    for i, (what, qty, price, total) in enumerate(rows, 1):
        p.text("%-5d %-33s %5d %12s € %10s €" % (i, what, qty, euro(price), euro(total)), 9, "Courier")
    return round(sum(r[3] for r in rows), 2)


def date_line_or_label(rng, p, doc, rows):
    """The document's date: a place-and-date line or a labelled row in the info block."""
    if rng.random() < 0.5:
        rows.append(("Datum:", doc["date_text"]))
        return rows
    p.text("%s, %s%s" % (place(doc), rng.choice(["", "den "]), doc["date_text"]), 10, align="right")
    return rows


def write_invoice_like(rng, p, doc, kind):
    rows = []
    num_label = {"Rechnung": rng.choice(["Rechnungsnummer:", "Rechnungs-Nr.:", "Rechnung Nr.:"]),
                 "Arztrechnung": "Rechnungsnummer:",
                 "Gutschrift": rng.choice(["Gutschrift-Nr.:", "Gutschriftsnummer:", "Gutschrift Nr.:"]),
                 "Mahnung": rng.choice(["Mahnungs-Nr.:", "Mahnung Nr.:"]),
                 "Kostenvoranschlag": rng.choice(["KV-Nr.:", "Angebots-Nr.:"])}[kind]
    if kind == "Rechnung" and rng.random() < 0.4:
        number = "%04d %04d %04d" % (rng.randrange(1000, 9999), rng.randrange(1000, 9999), rng.randrange(1000, 9999))
    elif kind == "Kostenvoranschlag":
        number = "KV-%d/%02d" % (rng.randrange(100, 999), doc["date"].year % 100)
    else:
        number = "%s-%d-%04d" % ({"Rechnung": "R", "Arztrechnung": "P", "Gutschrift": "GS", "Mahnung": "M"}[kind],
                                 doc["date"].year, rng.randrange(1, 9999))
    doc["number"] = number
    title_number = kind == "Kostenvoranschlag" and rng.random() < 0.5
    rows.append(("Kundennummer:", doc["customer_no"]))
    if kind == "Mahnung":
        invoice_no = "R-%d-%04d" % (doc["date"].year, rng.randrange(1, 9999))
        if rng.random() < 0.3:
            doc["number"] = invoice_no  # a reminder without a number of its own is known by its invoice
        else:
            rows.append((num_label, number))
        rows.append(("Rechnung vom:", (doc["date"] - dt.timedelta(days=45)).strftime("%d.%m.%Y")))
    elif not title_number:
        rows.append((num_label, number))
    if kind == "Arztrechnung":
        rows.append(("Patient:", doc["customer"][1]))
        rows.append(("geb. am:", "%02d.%02d.%d" % (rng.randrange(1, 28), rng.randrange(1, 12), rng.randrange(1950, 2005))))
    rows = date_line_or_label(rng, p, doc, rows)
    p.pairs(rows)
    p.skip(6 * mm)
    title = {"Rechnung": "Rechnung", "Arztrechnung": "Privatärztliche Liquidation", "Gutschrift": "Gutschrift",
             "Mahnung": rng.choice(["1. Mahnung", "Zahlungserinnerung und Mahnung"]),
             "Kostenvoranschlag": "Kostenvoranschlag"}[kind]
    if title_number:
        title += " " + number
    p.text(title, 14, "Helvetica-Bold")
    p.skip(2 * mm)
    p.text(salutation(doc), 10)
    if kind == "Mahnung":
        p.text("unsere Rechnung %s ist trotz Fälligkeit noch offen. Wir berechnen:" % invoice_no, 10)
        open_amount = round(rng.uniform(80, 2400), 2)
        fee = rng.choice([5.0, 7.5, 10.0])
        interest = round(open_amount * 0.0123, 2)
        total = round(open_amount + fee + interest, 2)
        p.text("Offener Rechnungsbetrag: %s €" % euro(open_amount), 10, align="right")
        p.text("Mahngebühr: %s €" % euro(fee), 10, align="right")
        p.text("Verzugszinsen: %s €" % euro(interest), 10, align="right")
        p.text("Gesamtforderung: %s €" % euro(total), 11, "Helvetica-Bold", align="right")
        doc["amount"] = total
    else:
        p.text({"Rechnung": "für unsere Leistungen berechnen wir Ihnen:",
                "Arztrechnung": "für die ärztliche Behandlung berechne ich nach GOÄ:",
                "Gutschrift": "wir schreiben Ihnen die folgenden Posten gut:",
                "Kostenvoranschlag": "für die gewünschten Arbeiten veranschlagen wir:"}[kind], 10)
        if kind == "Rechnung" and rng.random() < 0.5:
            start = doc["date"] - dt.timedelta(days=40)
            p.text("Leistungszeitraum: %s - %s" % (start.strftime("%d.%m.%Y"), (start + dt.timedelta(days=29)).strftime("%d.%m.%Y")), 10)
        net = items_table(p, rng, rng.randrange(2, 7))
        vat = 0.0 if kind == "Arztrechnung" else round(net * 0.19, 2)
        gross = round(net + vat, 2)
        p.skip(2 * mm)
        if vat:
            p.text("Nettobetrag: %s €" % euro(net), 10, align="right")
            p.text("zzgl. 19 %% USt.: %s €" % euro(vat), 10, align="right")
        label = {"Rechnung": "Gesamtbetrag", "Arztrechnung": "Rechnungsbetrag", "Gutschrift": "Gutschriftsbetrag",
                 "Kostenvoranschlag": "Gesamtbetrag"}[kind]
        p.text("%s: %s €" % (label, euro(gross)), 11, "Helvetica-Bold", align="right")
        doc["amount"] = gross
        if kind == "Rechnung" and rng.random() < 0.35:
            advance = round(gross * rng.choice([0.3, 0.5]), 2)
            p.text("abzüglich Abschlagszahlung vom %s: -%s €" % ((doc["date"] - dt.timedelta(days=60)).strftime("%d.%m.%Y"), euro(advance)), 10, align="right")
            p.text("noch zu zahlen: %s €" % euro(round(gross - advance, 2)), 11, "Helvetica-Bold", align="right")
            doc["amount"] = round(gross - advance, 2)
        if kind == "Rechnung" and rng.random() < 0.3:
            p.text("Bei Zahlung bis %s gewähren wir 2 %% Skonto: %s €" % ((doc["date"] + dt.timedelta(days=10)).strftime("%d.%m.%Y"), euro(round(doc["amount"] * 0.98, 2))), 9)
    p.skip(3 * mm)
    payment_text(rng, p, doc, kind)


def payment_text(rng, p, doc, kind):
    due = (doc["date"] + dt.timedelta(days=14)).strftime("%d.%m.%Y")
    debit = kind in ("Rechnung", "Arztrechnung") and rng.random() < 0.3
    if kind == "Gutschrift" or (kind == "Steuerbescheid" and doc.get("refund")):
        doc["show_customer_iban"] = True
        p.text("Der Betrag wird in den nächsten Tagen auf Ihr Konto", 10)
        p.text("IBAN %s überwiesen." % spaced(doc["customer_iban"]), 10)
    elif debit:
        doc["show_customer_iban"] = True
        p.text("Der Betrag wird am %s per SEPA-Lastschrift von Ihrem Konto" % due, 10)
        p.text("IBAN %s abgebucht (Mandatsreferenz %s)." % (spaced(doc["customer_iban"]), doc["customer_no"]), 10)
    elif kind in ("Rechnung", "Arztrechnung", "Mahnung", "Bußgeldbescheid") and doc["show_sender_iban"] and rng.random() < 0.5:
        p.text("Bitte überweisen Sie den Betrag bis zum %s unter Angabe der Nummer" % due, 10)
        p.text("%s zahlbar auf unser Konto IBAN %s." % (doc["number"], spaced(doc["sender_iban"])), 10)
        doc["iban_in_text"] = True
    elif kind in ("Rechnung", "Arztrechnung", "Mahnung"):
        p.text("Bitte zahlen Sie den Betrag bis zum %s ohne Abzug." % due, 10)


def write_notice(rng, p, doc, kind):
    rows = []
    if kind == "Steuerbescheid":
        number = "%03d/%03d/%05d" % (rng.randrange(100, 999), rng.randrange(100, 999), rng.randrange(10000, 99999))
        rows.append(("Steuernummer:", number))
        rows.append(("Identifikationsnummer:", "%02d %03d %03d %03d" % (rng.randrange(10, 99), rng.randrange(100, 999), rng.randrange(100, 999), rng.randrange(100, 999))))
        doc["refund"] = rng.random() < 0.5
    else:
        number = "%d.%d.%06d.%d" % (rng.randrange(100, 999), rng.randrange(1, 9), rng.randrange(1, 999999), rng.randrange(1, 9))
        rows.append(("Aktenzeichen:", number))
        rows.append(("Kennzeichen:", "HB-%s %d" % (rng.choice(["AB", "KL", "ZT"]), rng.randrange(10, 9999))))
    doc["number"] = number
    rows = date_line_or_label(rng, p, doc, rows)
    p.pairs(rows)
    p.skip(6 * mm)
    year = doc["date"].year - 1
    if kind == "Steuerbescheid":
        if rng.random() < 0.5:
            p.text("Bescheid für %d" % year, 14, "Helvetica-Bold")
            p.text("über Einkommensteuer und Solidaritätszuschlag", 14, "Helvetica-Bold")
        else:
            p.text("Bescheid für %d über Einkommensteuer," % year, 13, "Helvetica-Bold")
            p.text("Kirchensteuer und Solidaritätszuschlag", 13, "Helvetica-Bold")
        p.skip(2 * mm)
        p.text("Ihre Steuererklärung vom %s" % (doc["date"] - dt.timedelta(days=rng.randrange(30, 120))).strftime("%d.%m.%Y"), 10)
        p.text("Festgesetzt werden:", 10)
        tax = round(rng.uniform(1200, 18000), 2)
        p.text("Einkommensteuer %s €" % euro(tax), 10)
        diff = round(rng.uniform(50, 1500), 2)
        if doc["refund"]:
            p.text("Erstattung: %s €" % euro(diff), 10)
        else:
            p.text("Nachzahlung: %s €, fällig am %s" % (euro(diff), (doc["date"] + dt.timedelta(days=30)).strftime("%d.%m.%Y")), 10)
        p.skip(2 * mm)
        payment_text(rng, p, doc, kind)
        if not doc["refund"] and doc["show_sender_iban"]:
            p.text("Bitte zahlen Sie an die Kasse des Finanzamts, IBAN %s." % spaced(doc["sender_iban"]), 10)
            doc["iban_in_text"] = True
    else:
        p.text("Bußgeldbescheid", 14, "Helvetica-Bold")
        p.skip(2 * mm)
        when = doc["date"] - dt.timedelta(days=rng.randrange(20, 60))
        p.text("Ihnen wird vorgeworfen, am %s um %02d:%02d Uhr die zulässige" % (when.strftime("%d.%m.%Y"), rng.randrange(6, 22), rng.randrange(0, 59)), 10)
        p.text("Höchstgeschwindigkeit außerhalb geschlossener Ortschaften überschritten zu haben.", 10)
        fine = rng.choice([70.0, 100.0, 150.0, 240.0])
        fees = 28.5 + rng.choice([0.0, 3.5])
        p.text("Geldbuße: %s €" % euro(fine), 10, align="right")
        p.text("Gebühren und Auslagen: %s €" % euro(fees), 10, align="right")
        p.text("Gesamtbetrag: %s €" % euro(fine + fees), 11, "Helvetica-Bold", align="right")
        doc["amount"] = round(fine + fees, 2)
        payment_text(rng, p, doc, kind)


def write_statement(rng, p, doc):
    account = "%010d" % rng.randrange(10 ** 9, 10 ** 10)
    doc["number"] = account
    rows = [("Konto-Nr.:", account), ("IBAN:", spaced(doc["customer_iban"]))]
    doc["show_customer_iban"] = True
    rows = date_line_or_label(rng, p, doc, rows)
    p.pairs(rows)
    p.skip(6 * mm)
    p.text("Kontoauszug %d/%d" % (rng.randrange(1, 12), doc["date"].year), 14, "Helvetica-Bold")
    p.text("Buchungstag  Wert    Vorgang                                   Betrag", 9, "Courier-Bold")
    balance = round(rng.uniform(100, 5000), 2)
    p.text("alter Kontostand vom %s                 %12s" % ((doc["date"] - dt.timedelta(days=30)).strftime("%d.%m.%Y"), euro(balance)), 9, "Courier")
    for _ in range(rng.randrange(3, 9)):
        d = doc["date"] - dt.timedelta(days=rng.randrange(1, 29))
        amount = round(rng.uniform(-400, 300), 2)
        balance += amount
        p.text("%s   %s   %-38s %12s" % (d.strftime("%d.%m."), d.strftime("%d.%m."), rng.choice(["Lastschrift Stadtwerke", "Gutschrift Gehalt", "Kartenzahlung", "Dauerauftrag Miete"]), euro(amount)), 9, "Courier")
    p.text("neuer Kontostand                                %12s" % euro(balance), 9, "Courier-Bold")
    doc["show_sender_iban"] = False


def write_payslip(rng, p, doc):
    pers = "%05d" % rng.randrange(1, 99999)
    doc["number"] = pers
    month = MONTHS[doc["date"].month - 1]
    rows = [("Personal-Nr.:", pers), ("Geburtsdatum:", "%02d.%02d.%d" % (rng.randrange(1, 28), rng.randrange(1, 12), rng.randrange(1960, 2003))),
            ("Steuerklasse:", str(rng.randrange(1, 6))), ("Eintritt:", "01.%02d.%d" % (rng.randrange(1, 12), rng.randrange(2005, 2023)))]
    rows = date_line_or_label(rng, p, doc, rows)
    p.pairs(rows)
    p.skip(6 * mm)
    p.text(rng.choice(["Abrechnung der Brutto/Netto-Bezüge", "Entgeltabrechnung", "Verdienstabrechnung"]), 14, "Helvetica-Bold")
    p.text("für %s %d" % (month, doc["date"].year), 11)
    gross = round(rng.uniform(2200, 6200), 2)
    p.text("Gesamtbrutto %s €" % euro(gross), 10)
    p.text("Lohnsteuer %s €" % euro(round(gross * 0.16, 2)), 10)
    p.text("Sozialversicherung %s €" % euro(round(gross * 0.2, 2)), 10)
    p.text("Auszahlungsbetrag %s €" % euro(round(gross * 0.64, 2)), 10, "Helvetica-Bold")
    p.text("überwiesen auf Ihr Konto IBAN %s" % spaced(doc["customer_iban"]), 9)
    doc["show_customer_iban"] = True
    doc["show_sender_iban"] = False


def write_contract(rng, p, doc):
    number = "MV-%d-%03d" % (doc["date"].year, rng.randrange(1, 999))
    doc["number"] = number
    start = doc["date"] + dt.timedelta(days=rng.randrange(10, 60))
    p.pairs([("Vertrags-Nr.:", number)])
    p.skip(4 * mm)
    p.text("Mietvertrag über Wohnraum", 14, "Helvetica-Bold", align="center")
    p.skip(2 * mm)
    p.text("zwischen %s, %s, %s (Vermieter)" % (doc["sender"]["name"], doc["sender"]["street"], doc["sender"]["city"]), 10)
    p.text("und %s, %s, %s (Mieter)" % (doc["customer"][1], doc["customer"][2], doc["customer"][3]), 10)
    p.text("§ 1 Mietsache und Mietbeginn", 10, "Helvetica-Bold")
    p.text("Das Mietverhältnis beginnt am %s und läuft auf unbestimmte Zeit." % start.strftime("%d.%m.%Y"), 10)
    p.text("§ 2 Miete", 10, "Helvetica-Bold")
    p.text("Die Miete beträgt monatlich %s € zuzüglich Betriebskosten." % euro(rng.randrange(400, 1500)), 10)
    if doc["show_sender_iban"]:
        p.text("Die Miete ist zahlbar auf das Konto des Vermieters IBAN %s." % spaced(doc["sender_iban"]), 10)
        doc["iban_in_text"] = True
    p.skip(10 * mm)
    landlord_day = doc["date"] - dt.timedelta(days=rng.randrange(0, 6))
    if rng.random() < 0.5:
        # Both parties' place and date on one line; the later date is the signing.
        p.c.setFont("Helvetica", 10)
        p.c.drawString(25 * mm, p.y, "%s, den %s" % (place(doc), landlord_day.strftime("%d.%m.%Y")))
        p.c.drawString(115 * mm, p.y, "%s, den %s" % (doc["customer"][3].split(" ", 1)[1], doc["date_text"]))
        p.y -= 14
    else:
        p.text("%s, den %s" % (place(doc), landlord_day.strftime("%d.%m.%Y")), 10)
        p.skip(4 * mm)
        p.text("%s, den %s" % (doc["customer"][3].split(" ", 1)[1], doc["date_text"]), 10)
    p.text("Vermieter                                              Mieter", 9)
    doc["show_customer_iban"] = False


def write_policy(rng, p, doc):
    number = "VS %d %06d" % (rng.randrange(10, 99), rng.randrange(1, 999999))
    doc["number"] = number
    rows = [("Versicherungsschein-Nr.:", number), ("Kundennummer:", doc["customer_no"])]
    rows = date_line_or_label(rng, p, doc, rows)
    p.pairs(rows)
    p.skip(6 * mm)
    p.text(rng.choice(["Versicherungsschein", "Versicherungsschein zur Hausratversicherung"]), 14, "Helvetica-Bold")
    start = doc["date"] + dt.timedelta(days=rng.randrange(1, 30))
    p.text("Versicherungsbeginn: %s, 12:00 Uhr" % start.strftime("%d.%m.%Y"), 10)
    p.text("Jahresbeitrag: %s €" % euro(rng.uniform(80, 900)), 10)
    p.text("Der Beitrag wird jährlich von Ihrem Konto IBAN %s" % spaced(doc["customer_iban"]), 10)
    p.text("abgebucht (SEPA-Lastschriftmandat).", 10)
    doc["show_customer_iban"] = True


def write_pdf(rng, doc, path):
    kind = doc["kind"]
    footer_iban = doc["show_sender_iban"] and kind not in ("Kontoauszug", "Lohnabrechnung") and rng.random() < 0.6
    p = Page(path, footer_lines(doc, footer_iban))
    letterhead(p, doc)
    address(p, doc)
    if kind in ("Rechnung", "Arztrechnung", "Gutschrift", "Mahnung", "Kostenvoranschlag"):
        write_invoice_like(rng, p, doc, kind)
    elif kind in ("Steuerbescheid", "Bußgeldbescheid"):
        write_notice(rng, p, doc, kind)
    elif kind == "Kontoauszug":
        write_statement(rng, p, doc)
    elif kind == "Lohnabrechnung":
        write_payslip(rng, p, doc)
    elif kind == "Vertrag":
        write_contract(rng, p, doc)
    else:
        write_policy(rng, p, doc)
    if kind != "Vertrag":
        p.skip(4 * mm)
        p.text("Mit freundlichen Grüßen", 10)
        p.skip(4 * mm)
        p.text(doc["sender"]["name"], 10)
    doc["iban_shown"] = footer_iban or doc.get("iban_in_text", False)
    p.save()


def truth_of(doc, file_name, scanned_from=None):
    kind = TRUTH_KIND.get(doc["kind"], doc["kind"])
    return {
        "file": file_name, "scanned": scanned_from is not None, "scanned_from": scanned_from,
        "layout": doc["layout"], "pages": 1,
        "date": doc["date"].isoformat(), "sender": doc["sender"]["name"], "kind": kind,
        "amount": {"value": "%.2f" % doc["amount"], "currency": "EUR"} if doc["amount"] is not None else None,
        "number": doc["number"], "iban": doc["sender_iban"] if doc["iban_shown"] else None,
        "customer_iban": doc["customer_iban"] if doc["show_customer_iban"] else None,
        "folder": "%s/%s" % (doc["sender"]["name"], kind), "traps": [],
    }


def scan(pdf, stem, out, seed, ocr):
    """200 dpi grey, up to 1 degree of skew, a little noise, through orvik-ocr."""
    from PIL import Image
    rng = random.Random(seed)
    work = os.path.join(out, "work", stem)
    os.makedirs(work, exist_ok=True)
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", "-r200",
                    "-o", os.path.join(work, "raw-%03d.png"), pdf], check=True)
    images = []
    for name in sorted(n for n in os.listdir(work) if n.startswith("raw-")):
        im = Image.open(os.path.join(work, name)).convert("L")
        im = im.rotate(rng.uniform(-1.0, 1.0), resample=Image.BICUBIC, expand=False, fillcolor=255)
        im = Image.blend(im, Image.effect_noise(im.size, 12), 0.08)
        dst = os.path.join(work, name.replace("raw-", "scan-"))
        im.save(dst, dpi=(200, 200))
        images.append(dst)
    return make_set.recognise(ocr, images, os.path.join(out, "docs", stem + ".pdf"), stem)


def write_truth(out, seed, truth):
    part = os.path.join(out, "truth.json.part")
    with open(part, "w", encoding="utf-8") as f:
        json.dump({"seed": seed, "aliases": {}, "documents": truth}, f, ensure_ascii=False, indent=1)
    os.replace(part, os.path.join(out, "truth.json"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", default="/tmp/facts_layouts")
    ap.add_argument("--per-kind", type=int, default=12)
    ap.add_argument("--scanned", type=int, default=22)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--ocr", default="orvik-ocr")
    ap.add_argument("--jobs", type=int, default=2)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    os.makedirs(os.path.join(a.out, "docs"), exist_ok=True)
    truth, made = [], []
    index = 0
    for kind in KINDS:
        for _ in range(a.per_kind):
            index += 1
            doc = make_doc(rng, kind, index)
            stem = "lay-%04d" % index
            write_pdf(rng, doc, os.path.join(a.out, "docs", stem + ".pdf"))
            truth.append(truth_of(doc, "docs/%s.pdf" % stem))
            made.append((doc, stem))
    write_truth(a.out, a.seed, truth)
    if a.scanned:
        chosen = rng.sample(made, min(a.scanned, len(made)))
        with ThreadPoolExecutor(max_workers=a.jobs) as pool:
            jobs = [(doc, stem, pool.submit(scan, os.path.join(a.out, "docs", stem + ".pdf"), "scan-" + stem,
                                            a.out, rng.randrange(1 << 30), a.ocr)) for doc, stem in chosen]
            for doc, stem, fut in jobs:
                try:
                    s = fut.result()
                except Exception as e:  # one failed scan must not cost the whole set
                    print("scan of %s failed: %s" % (stem, e), file=sys.stderr)
                    continue
                truth.append(truth_of(doc, "docs/%s.pdf" % s, scanned_from="docs/%s.pdf" % stem))
                write_truth(a.out, a.seed, truth)
    print("%d documents (%d scanned) in %s" % (len(truth), sum(t["scanned"] for t in truth), a.out))


if __name__ == "__main__":
    main()
