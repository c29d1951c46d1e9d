"""Pages drawn with ReportLab: axial and radial shadings, fill and stroke alpha, clipped gradients."""
import sys, os
from reportlab.pdfgen import canvas
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.lib.units import cm

out = sys.argv[1]
W, H = A4


def shadings(c):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(2 * cm, H - 2 * cm, "Shadings")
    for i, ext in enumerate((False, True)):
        c.saveState()
        p = c.beginPath()
        p.rect(2 * cm + i * 9 * cm, H - 9 * cm, 8 * cm, 6 * cm)
        c.clipPath(p, stroke=0)
        c.linearGradient(4 * cm + i * 9 * cm, 0, 8 * cm + i * 9 * cm, 0,
                         (colors.red, colors.yellow, colors.blue), (0, .3, 1), extend=ext)
        c.restoreState()
        c.saveState()
        p = c.beginPath()
        p.circle(6 * cm + i * 9 * cm, H - 14 * cm, 4 * cm)
        c.clipPath(p, stroke=0)
        c.radialGradient(6 * cm + i * 9 * cm, H - 14 * cm, 2.5 * cm, (colors.white, colors.darkgreen), extend=ext)
        c.restoreState()
    c.saveState()
    p = c.beginPath()
    p.roundRect(2 * cm, 2 * cm, W - 4 * cm, 6 * cm, 1 * cm)
    c.clipPath(p, stroke=0)
    c.linearGradient(0, 2 * cm, 0, 8 * cm, (colors.navy, colors.lightblue))
    c.restoreState()
    c.setFillColor(colors.white)
    c.setFont("Helvetica-Bold", 30)
    c.drawString(3 * cm, 4 * cm, "Header on a gradient")


def alpha(c):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(2 * cm, H - 2 * cm, "Fill and stroke alpha")
    for i, a in enumerate((1, .8, .6, .4, .2)):
        c.setFillColor(colors.Color(.9, .1, .1, alpha=a))
        c.rect(2 * cm + i * 3 * cm, H - 8 * cm, 4 * cm, 4 * cm, fill=1, stroke=0)
        c.setFillColor(colors.Color(.1, .1, .9, alpha=a))
        c.circle(4 * cm + i * 3 * cm, H - 9 * cm, 2 * cm, fill=1, stroke=0)
    c.setLineWidth(15)
    for i, a in enumerate((.9, .5, .2)):
        c.setStrokeColor(colors.Color(0, .6, 0, alpha=a))
        c.line(2 * cm, H - 14 * cm - i * 1.5 * cm, W - 2 * cm, H - 12 * cm - i * 2 * cm)
    c.setFillAlpha(.5)
    c.setFillColor(colors.purple)
    c.setFont("Helvetica-Bold", 60)
    c.drawString(2 * cm, 4 * cm, "See-through")
    c.setFillAlpha(1)


def charts(c):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(2 * cm, H - 2 * cm, "Charts with translucent fills")
    data = [(13, 5, 20, 22, 37, 45), (14, 6, 21, 23, 38, 46)]
    for s_, (series, col) in enumerate(zip(data, ((.2, .4, .8), (.9, .5, .1)))):
        c.setFillColor(colors.Color(*col, alpha=.6))
        for k, v in enumerate(series):
            c.rect(2 * cm + k * 2.8 * cm + s_ * .8 * cm, H / 2 + 1 * cm, 1.6 * cm, v * .25 * cm, fill=1, stroke=1)
    start = 0
    for k, (v, col) in enumerate(zip((10, 20, 30, 40), (colors.red, colors.green, colors.blue, colors.orange))):
        c.setFillColor(colors.Color(col.red, col.green, col.blue, alpha=.7))
        c.wedge(5 * cm, 3 * cm, 15 * cm, 13 * cm, start, v * 3.6, fill=1, stroke=1)
        start += v * 3.6


def cards(c):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(2 * cm, H - 2 * cm, "Cards")
    for k in range(6):
        x, y = 2 * cm + (k % 2) * 9 * cm, H - 9 * cm - (k // 2) * 8 * cm
        c.setFillColor(colors.Color(0, 0, 0, alpha=.25))
        c.roundRect(x + .2 * cm, y - .2 * cm, 8 * cm, 6 * cm, .5 * cm, fill=1, stroke=0)
        c.saveState()
        p = c.beginPath()
        p.roundRect(x, y, 8 * cm, 6 * cm, .5 * cm)
        c.clipPath(p, stroke=0)
        top = [colors.HexColor(h) for h in ("#f7971e", "#ffd200", "#00c6ff", "#0072ff", "#7F00FF", "#E100FF")]
        c.linearGradient(x, y, x + 8 * cm, y + 6 * cm, (top[k], top[(k + 3) % 6]))
        c.restoreState()
        c.setFillColor(colors.white)
        c.setFont("Helvetica-Bold", 22)
        c.drawString(x + .6 * cm, y + 2.5 * cm, "Card %d" % (k + 1))


pages = [shadings, alpha, charts, cards]
for f in pages:
    c = canvas.Canvas(os.path.join(out, "rl_" + f.__name__ + ".pdf"), pagesize=A4)
    f(c)
    c.showPage()
    c.save()
c = canvas.Canvas(os.path.join(out, "rl_all.pdf"), pagesize=A4)
for f in pages:
    f(c)
    c.showPage()
c.save()
