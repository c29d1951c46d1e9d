"""Charts drawn by matplotlib with gradients, alpha, hatches and Gouraud meshes, saved as PDF."""
import sys, os
import matplotlib
matplotlib.use("pdf")
import matplotlib.pyplot as plt
import numpy as np
from matplotlib.backends.backend_pdf import PdfPages
from matplotlib.patches import Circle, Rectangle, Polygon
import matplotlib.patheffects as pe

out = sys.argv[1]
rng = np.random.default_rng(48)


def gradient_bars(ax):
    x = np.arange(6)
    h = rng.uniform(2, 9, 6)
    grad = np.atleast_2d(np.linspace(0, 1, 256)).T
    for xi, hi in zip(x, h):
        ax.imshow(grad, extent=(xi - .4, xi + .4, 0, hi), origin="lower", aspect="auto", cmap="viridis")
    ax.set_xlim(-1, 6)
    ax.set_ylim(0, 10)
    ax.set_title("Bars filled by gradient images")


def alpha_scatter(ax):
    for c in ("tab:red", "tab:blue", "tab:green"):
        ax.scatter(rng.normal(size=300), rng.normal(size=300), s=rng.uniform(20, 300, 300), alpha=.35, c=c,
                   edgecolors="k", linewidths=.3)
    ax.set_title("Overlapping translucent markers")


def hatches(ax):
    for i, h in enumerate(["/", "\\\\", "|", "-", "+", "x", "o", "O", ".", "*"]):
        ax.bar(i, 3 + i % 4, hatch=h, color="none" if i % 2 else "lightyellow", edgecolor="tab:blue")
    ax.set_title("Hatched bars")


def fill_between(ax):
    x = np.linspace(0, 10, 400)
    for k, c in enumerate(("C0", "C1", "C2")):
        y = np.sin(x + k) + k
        ax.fill_between(x, y - .6, y + .6, alpha=.3, color=c)
        ax.plot(x, y, c)
    ax.set_title("Confidence bands")


def gouraud(ax):
    x, y = np.meshgrid(np.linspace(-3, 3, 25), np.linspace(-3, 3, 25))
    z = np.exp(-(x ** 2 + y ** 2) / 3) * np.cos(2 * x)
    ax.pcolormesh(x, y, z, shading="gouraud", cmap="plasma")
    ax.set_title("pcolormesh, Gouraud shading")


def tripcolor(ax):
    pts = rng.uniform(-1, 1, (120, 2))
    ax.tripcolor(pts[:, 0], pts[:, 1], np.hypot(pts[:, 0], pts[:, 1]), shading="gouraud", cmap="coolwarm")
    ax.set_title("tripcolor, Gouraud triangles")


def contourf(ax):
    x, y = np.meshgrid(np.linspace(-2, 2, 200), np.linspace(-2, 2, 200))
    z = np.sin(3 * x) * np.cos(3 * y) + x
    cs = ax.contourf(x, y, z, 14, cmap="RdYlBu", alpha=.85)
    ax.contourf(x, y, z, [-.2, .2], hatches=["//"], colors="none")
    plt.colorbar(cs, ax=ax)
    ax.set_title("Filled contours with hatch")


def clipped_image(ax):
    img = np.outer(np.linspace(0, 1, 200), np.linspace(1, 0, 200))
    im = ax.imshow(img, cmap="magma", extent=(0, 1, 0, 1))
    patch = Circle((.5, .5), .4, transform=ax.transData)
    im.set_clip_path(patch)
    ax.add_patch(Rectangle((.05, .05), .3, .3, alpha=.5, color="cyan"))
    ax.set_title("Gradient clipped to a circle")


def text_effects(ax):
    ax.set_axis_off()
    ax.text(.5, .6, "Shadowed", size=40, ha="center", color="gold",
            path_effects=[pe.withSimplePatchShadow(offset=(3, -3), alpha=.6), pe.Normal()])
    ax.text(.5, .25, "Outlined", size=40, ha="center", color="white",
            path_effects=[pe.Stroke(linewidth=4, foreground="navy"), pe.Normal()])


def polygons(ax):
    for i in range(12):
        pts = rng.uniform(0, 1, (5, 2))
        ax.add_patch(Polygon(pts, alpha=.25, color=plt.cm.tab20(i), ec="k"))
    ax.set_title("Translucent polygons")


def hist(ax):
    for m in (0, 1.5, 3):
        ax.hist(rng.normal(m, 1, 2000), bins=40, alpha=.5, histtype="stepfilled", ec="k")
    ax.set_title("Overlapping histograms")


def violins(ax):
    parts = ax.violinplot([rng.normal(0, s, 300) for s in (1, 2, 3, 1.5)], showmeans=True)
    for b in parts["bodies"]:
        b.set_alpha(.4)
    ax.set_title("Violins")


def hexbin(ax):
    ax.hexbin(rng.normal(size=5000), rng.normal(size=5000), gridsize=25, cmap="Greens", alpha=.9)
    ax.set_title("hexbin")


def streamplot(ax):
    y, x = np.mgrid[-3:3:60j, -3:3:60j]
    u, v = -1 - x ** 2 + y, 1 + x - y ** 2
    ax.streamplot(x, y, u, v, color=np.hypot(u, v), cmap="autumn", linewidth=1.2)
    ax.set_title("Streamlines")


def pie(ax):
    w, _ = ax.pie([15, 30, 45, 10], explode=(0, .1, 0, 0), shadow=True, wedgeprops=dict(alpha=.8))
    for wedge, h in zip(w, ["/", "o", "x", ""]):
        wedge.set_hatch(h)
    ax.set_title("Pie with shadow and hatches")


def surface3d(fig):
    ax = fig.add_subplot(projection="3d")
    x, y = np.meshgrid(np.linspace(-2, 2, 30), np.linspace(-2, 2, 30))
    ax.plot_surface(x, y, np.sin(x * y), cmap="viridis", alpha=.7, edgecolor="none")
    ax.set_title("3D surface with alpha")


panels = [gradient_bars, alpha_scatter, hatches, fill_between, gouraud, tripcolor, contourf, clipped_image,
          text_effects, polygons, hist, violins, hexbin, streamplot, pie]

# Single-page documents, one per chart.
for f in panels:
    fig, ax = plt.subplots(figsize=(6, 4.5))
    f(ax)
    fig.savefig(os.path.join(out, "mpl_" + f.__name__ + ".pdf"))
    plt.close(fig)

fig = plt.figure(figsize=(6, 5))
surface3d(fig)
fig.savefig(os.path.join(out, "mpl_surface3d.pdf"))
plt.close(fig)

# A report of several pages, four charts a page.
with PdfPages(os.path.join(out, "mpl_report.pdf")) as pdf:
    for start in range(0, len(panels), 4):
        fig, axes = plt.subplots(2, 2, figsize=(8.27, 11.69))
        for ax, f in zip(axes.flat, panels[start:start + 4]):
            f(ax)
        fig.suptitle("Report page %d" % (start // 4 + 1))
        pdf.savefig(fig)
        plt.close(fig)
