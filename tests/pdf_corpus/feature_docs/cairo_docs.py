"""Pages drawn with cairo: linear and radial gradients, mesh patterns, operators (blend modes),
groups with alpha, masks and repeated surface patterns, saved as PDF."""
import sys, os, math
import cairo

out = sys.argv[1]
W, H = 595, 842


def title(cr, text):
    cr.set_source_rgb(0, 0, 0)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(20)
    cr.move_to(40, 50)
    cr.show_text(text)


def gradients(cr):
    title(cr, "Linear and radial gradients")
    for i, ext in enumerate((cairo.EXTEND_NONE, cairo.EXTEND_PAD, cairo.EXTEND_REPEAT, cairo.EXTEND_REFLECT)):
        g = cairo.LinearGradient(60, 0, 200, 0)
        g.add_color_stop_rgb(0, 1, .2, .2)
        g.add_color_stop_rgb(.5, 1, 1, .2)
        g.add_color_stop_rgb(1, .2, .2, 1)
        g.set_extend(ext)
        cr.rectangle(40, 80 + i * 90, 240, 70)
        cr.set_source(g)
        cr.fill()
        r = cairo.RadialGradient(420, 115 + i * 90, 5, 430, 115 + i * 90, 40)
        r.add_color_stop_rgba(0, 1, 1, 1, 1)
        r.add_color_stop_rgba(.7, .1, .5, .1, .8)
        r.add_color_stop_rgba(1, 0, 0, .3, 1)
        r.set_extend(ext)
        cr.rectangle(320, 80 + i * 90, 240, 70)
        cr.set_source(r)
        cr.fill()
    g = cairo.LinearGradient(0, 460, 0, 800)
    g.add_color_stop_rgba(0, 0, 0, 1, 1)
    g.add_color_stop_rgba(1, 0, 0, 1, 0)
    cr.arc(300, 630, 160, 0, 2 * math.pi)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_line_width(12)
    s = cairo.LinearGradient(140, 0, 460, 0)
    s.add_color_stop_rgb(0, 1, .5, 0)
    s.add_color_stop_rgb(1, .5, 0, 1)
    cr.set_source(s)
    cr.stroke()


def meshes(cr):
    title(cr, "Mesh patterns")
    m = cairo.MeshPattern()
    m.begin_patch()
    m.move_to(60, 100)
    m.curve_to(160, 60, 260, 140, 320, 100)
    m.curve_to(360, 200, 280, 300, 320, 380)
    m.curve_to(220, 420, 160, 340, 60, 380)
    m.curve_to(100, 280, 20, 200, 60, 100)
    for k, c in enumerate(((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0))):
        m.set_corner_color_rgb(k, *c)
    m.end_patch()
    m.begin_patch()
    m.move_to(380, 100)
    m.line_to(560, 120)
    m.line_to(470, 380)
    for k, c in enumerate(((1, 0, 1), (0, 1, 1), (1, .5, 0))):
        m.set_corner_color_rgba(k, *c, .9)
    m.end_patch()
    cr.set_source(m)
    cr.paint()
    grid = cairo.MeshPattern()
    n = 6
    for i in range(n):
        for j in range(n):
            x, y = 60 + i * 80, 440 + j * 60
            grid.begin_patch()
            grid.move_to(x, y)
            grid.line_to(x + 80, y)
            grid.line_to(x + 80, y + 60)
            grid.line_to(x, y + 60)
            for k, (dx, dy) in enumerate(((0, 0), (1, 0), (1, 1), (0, 1))):
                u, v = (i + dx) / n, (j + dy) / n
                grid.set_corner_color_rgb(k, .5 + .5 * math.sin(6 * u), v, 1 - u)
            grid.end_patch()
    cr.rectangle(40, 420, 520, 400)
    cr.set_source(grid)
    cr.fill()


OPS = ["MULTIPLY", "SCREEN", "OVERLAY", "DARKEN", "LIGHTEN", "COLOR_DODGE", "COLOR_BURN", "HARD_LIGHT",
       "SOFT_LIGHT", "DIFFERENCE", "EXCLUSION", "HSL_HUE", "HSL_SATURATION", "HSL_COLOR", "HSL_LUMINOSITY"]


def blends(cr):
    title(cr, "Blend operators")
    cr.set_font_size(10)
    for i, name in enumerate(OPS):
        x, y = 40 + (i % 4) * 135, 80 + (i // 4) * 180
        g = cairo.LinearGradient(x, 0, x + 120, 0)
        g.add_color_stop_rgb(0, .9, .2, .1)
        g.add_color_stop_rgb(1, .1, .3, .9)
        cr.rectangle(x, y, 120, 120)
        cr.set_source(g)
        cr.fill()
        cr.push_group()
        cr.set_operator(getattr(cairo, "OPERATOR_" + name))
        cr.set_source_rgba(.2, .9, .3, .8)
        cr.arc(x + 60, y + 60, 45, 0, 2 * math.pi)
        cr.fill()
        cr.pop_group_to_source()
        cr.set_operator(cairo.OPERATOR_OVER)
        cr.paint()
        cr.set_operator(getattr(cairo, "OPERATOR_" + name))
        cr.set_source_rgb(1, .8, 0)
        cr.rectangle(x + 10, y + 95, 100, 15)
        cr.fill()
        cr.set_operator(cairo.OPERATOR_OVER)
        cr.set_source_rgb(0, 0, 0)
        cr.move_to(x, y + 135)
        cr.show_text(name)


def groups(cr):
    title(cr, "Groups with alpha, masks")
    for i, a in enumerate((1, .75, .5, .25)):
        cr.push_group()
        cr.set_source_rgb(.8, 0, 0)
        cr.rectangle(60 + i * 130, 90, 80, 80)
        cr.fill()
        cr.set_source_rgb(0, 0, .8)
        cr.rectangle(90 + i * 130, 120, 80, 80)
        cr.fill()
        cr.pop_group_to_source()
        cr.paint_with_alpha(a)
    # A gradient used as a mask over a photo-like image.
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, 64, 64)
    c2 = cairo.Context(img)
    for y in range(0, 64, 8):
        for x in range(0, 64, 8):
            c2.set_source_rgb(x / 64, y / 64, ((x + y) // 8 % 2) * .8)
            c2.rectangle(x, y, 8, 8)
            c2.fill()
    cr.save()
    cr.translate(60, 260)
    cr.scale(4, 4)
    cr.set_source_surface(img, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_NEAREST)
    mask = cairo.RadialGradient(32, 32, 5, 32, 32, 32)
    mask.add_color_stop_rgba(0, 0, 0, 0, 1)
    mask.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.mask(mask)
    cr.restore()
    # An alpha image as a mask.
    m = cairo.ImageSurface(cairo.FORMAT_A8, 100, 100)
    c3 = cairo.Context(m)
    c3.set_source_rgba(0, 0, 0, 1)
    c3.set_font_size(60)
    c3.move_to(5, 70)
    c3.show_text("Ab")
    cr.set_source_rgb(0, .5, 0)
    cr.mask_surface(m, 360, 280)
    cr.save()
    cr.translate(360, 420)
    cr.scale(2, 2)
    lg = cairo.LinearGradient(0, 0, 100, 0)
    lg.add_color_stop_rgb(0, 1, 0, 0)
    lg.add_color_stop_rgb(1, 0, 0, 1)
    cr.set_source(lg)
    cr.mask_surface(m, 0, 0)
    cr.restore()
    cr.set_source_rgba(0, 0, 0, .4)
    cr.set_line_width(20)
    cr.move_to(60, 700)
    cr.line_to(540, 760)
    cr.stroke()


def patterns(cr):
    title(cr, "Repeated surface patterns")
    tile = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, cairo.Rectangle(0, 0, 20, 20))
    t = cairo.Context(tile)
    t.set_source_rgb(.9, .9, 1)
    t.paint()
    t.set_source_rgb(.2, .2, .7)
    t.arc(10, 10, 6, 0, 2 * math.pi)
    t.fill()
    for i, angle in enumerate((0, math.pi / 6, math.pi / 4)):
        p = cairo.SurfacePattern(tile)
        p.set_extend(cairo.EXTEND_REPEAT)
        mtx = cairo.Matrix()
        mtx.rotate(angle)
        p.set_matrix(mtx)
        cr.set_source(p)
        cr.rectangle(40 + i * 180, 80, 160, 200)
        cr.fill()
    img = cairo.ImageSurface(cairo.FORMAT_ARGB32, 16, 16)
    c = cairo.Context(img)
    c.set_source_rgba(1, .4, 0, .7)
    c.rectangle(0, 0, 8, 8)
    c.rectangle(8, 8, 8, 8)
    c.fill()
    p = cairo.SurfacePattern(img)
    p.set_extend(cairo.EXTEND_REPEAT)
    p.set_filter(cairo.FILTER_NEAREST)
    cr.set_source(p)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(120)
    cr.move_to(40, 450)
    cr.text_path("Tiles")
    cr.fill()
    g = cairo.LinearGradient(0, 500, 0, 640)
    g.add_color_stop_rgb(0, 0, .6, .3)
    g.add_color_stop_rgb(1, 0, .1, .5)
    cr.set_source(g)
    cr.move_to(40, 620)
    cr.text_path("Gradient")
    cr.fill()


def lots(cr):
    title(cr, "Many translucent gradient shapes")
    for i in range(60):
        x, y = 40 + (i * 97) % 500, 80 + (i * 53) % 700
        r = cairo.RadialGradient(x + 20, y + 20, 2, x + 30, y + 30, 50)
        r.add_color_stop_rgba(0, (i * 0.13) % 1, .5, 1 - (i * .07) % 1, .9)
        r.add_color_stop_rgba(1, 0, 0, 0, 0.1)
        cr.set_source(r)
        cr.arc(x + 30, y + 30, 50, 0, 2 * math.pi)
        cr.fill()


pages = [gradients, meshes, blends, groups, patterns, lots]
for f in pages:
    s = cairo.PDFSurface(os.path.join(out, "cairo_" + f.__name__ + ".pdf"), W, H)
    f(cairo.Context(s))
    s.finish()
s = cairo.PDFSurface(os.path.join(out, "cairo_all.pdf"), W, H)
cr = cairo.Context(s)
for f in pages:
    cr.save()
    f(cr)
    cr.restore()
    cr.show_page()
s.finish()
