#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the help's circuit pictures: one SVG per rectifier scheme, the two
filters and the three stabilizer topologies. Run it in this folder after a change;
the SVG files it writes are the ones the program shows."""

import math

STROKE = "#202020"
ACCENT = "#402080"


class Drawing:
    def __init__(self, width, height, title):
        self.width, self.height, self.title = width, height, title
        self.items = []

    def line(self, *points):
        path = " ".join(f"{x:g},{y:g}" for x, y in points)
        self.items.append(f'<polyline points="{path}" fill="none"/>')

    def hop(self, x1, y, x2, xs):
        """A horizontal wire from x1 to x2 that hops over the vertical wires at xs."""
        path = f"M{x1:g},{y:g}"
        for x in sorted(xs):
            path += f" L{x - 6:g},{y:g} a6,6 0 0,1 12,0"
        path += f" L{x2:g},{y:g}"
        self.items.append(f'<path d="{path}" fill="none"/>')

    def dot(self, x, y):
        self.items.append(f'<circle cx="{x:g}" cy="{y:g}" r="2.5" fill="{STROKE}"/>')

    def terminal(self, x, y):
        self.items.append(f'<circle cx="{x:g}" cy="{y:g}" r="3" fill="#ffffff"/>')

    def text(self, x, y, text, size=13, anchor="middle", italic=True, color=STROKE):
        style = ' font-style="italic"' if italic else ""
        self.items.append(
            f'<text x="{x:g}" y="{y:g}" font-size="{size}" text-anchor="{anchor}"'
            f'{style} fill="{color}" stroke="none">{text}</text>')

    def diode(self, x1, y1, x2, y2, label=None, label_side=1):
        """A diode from anode (x1, y1) to cathode (x2, y2): leads, triangle, bar."""
        length = math.hypot(x2 - x1, y2 - y1)
        angle = math.degrees(math.atan2(y2 - y1, x2 - x1))
        cx, cy = (x1 + x2) / 2, (y1 + y2) / 2
        h = 7
        self.items.append(
            f'<g transform="translate({cx:g},{cy:g}) rotate({angle:g})">'
            f'<line x1="{-length / 2:g}" y1="0" x2="{-h:g}" y2="0"/>'
            f'<line x1="{h:g}" y1="0" x2="{length / 2:g}" y2="0"/>'
            f'<polygon points="{-h:g},{-h:g} {-h:g},{h:g} {h:g},0" fill="{STROKE}"/>'
            f'<line x1="{h:g}" y1="{-h:g}" x2="{h:g}" y2="{h:g}"/></g>')
        if label:
            nx, ny = -(y2 - y1) / length, (x2 - x1) / length
            self.text(cx + nx * 16 * label_side, cy + ny * 16 * label_side + 4, label, 11)

    def coil(self, x, y, turns, direction, vertical=True, label=None):
        """A winding of `turns` half-loops starting at (x, y), going down (or
        right); the loops bulge to `direction` (+1 right/down, -1 left/up)."""
        sweep = 1 if direction > 0 else 0
        if vertical:
            arcs = "".join(f" a5,5 0 0,{sweep} 0,10" for _ in range(turns))
            self.items.append(f'<path d="M{x:g},{y:g}{arcs}" fill="none"/>')
            if label:
                self.text(x + direction * 18, y + turns * 5 + 4, label, 11)
        else:
            sweep = 0 if direction < 0 else 1
            arcs = "".join(f" a5,5 0 0,{sweep} 10,0" for _ in range(turns))
            self.items.append(f'<path d="M{x:g},{y:g}{arcs}" fill="none"/>')
            if label:
                self.text(x + turns * 5, y + direction * 16 + (4 if direction > 0 else 0), label, 11)

    def core(self, x, y1, y2):
        self.items.append(f'<line x1="{x - 2:g}" y1="{y1:g}" x2="{x - 2:g}" y2="{y2:g}"/>')
        self.items.append(f'<line x1="{x + 2:g}" y1="{y1:g}" x2="{x + 2:g}" y2="{y2:g}"/>')

    def capacitor(self, x, y1, y2, label="C", polar=True):
        """A vertical capacitor between y1 (top) and y2 (bottom)."""
        mid = (y1 + y2) / 2
        self.line((x, y1), (x, mid - 4))
        self.line((x, mid + 4), (x, y2))
        self.line((x - 12, mid - 4), (x + 12, mid - 4))
        self.line((x - 12, mid + 4), (x + 12, mid + 4))
        if polar:
            self.text(x - 18, mid - 6, "+", 11, italic=False)
        if label:
            self.text(x + 24, mid + 4, label, 12)

    def resistor(self, x, y1, y2, label="R<tspan font-size=\"9\" dy=\"3\">н</tspan>"):
        mid = (y1 + y2) / 2
        self.line((x, y1), (x, mid - 15))
        self.line((x, mid + 15), (x, y2))
        self.items.append(f'<rect x="{x - 6:g}" y="{mid - 15:g}" width="12" height="30" fill="#ffffff"/>')
        if label:
            self.text(x + 22, mid + 4, label, 12)

    def source(self, x, y, kind, label):
        """The supply: a circle with a sine or a rectangular pulse train."""
        self.items.append(f'<circle cx="{x:g}" cy="{y:g}" r="14" fill="#ffffff"/>')
        if kind == "sine":
            self.items.append(
                f'<path d="M{x - 9:g},{y:g} q4.5,-10 9,0 t9,0" fill="none"/>')
        else:
            self.items.append(
                f'<polyline points="{x - 9:g},{y + 5:g} {x - 9:g},{y - 5:g} {x - 3:g},{y - 5:g} '
                f'{x - 3:g},{y + 5:g} {x + 3:g},{y + 5:g} {x + 3:g},{y - 5:g} {x + 9:g},{y - 5:g} '
                f'{x + 9:g},{y + 5:g}" fill="none"/>')
        self.text(x, y + 30, label, 11)

    def svg(self):
        body = "\n  ".join(self.items)
        return (
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            "<!-- SPDX-License-Identifier: GPL-3.0-or-later -->\n"
            f"<!-- {self.title}. Drawn by draw_schemes.py. -->\n"
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" '
            f'height="{self.height}" viewBox="0 0 {self.width} {self.height}" '
            f'font-family="DejaVu Sans, Arial, sans-serif">\n'
            f'  <g stroke="{STROKE}" stroke-width="1.6" stroke-linejoin="round" '
            f'stroke-linecap="round">\n  {body}\n  </g>\n</svg>\n')


def output(d, x, top, bottom):
    """The output terminals at x: + above, − below, and the way to the filter."""
    d.terminal(x, top)
    d.terminal(x, bottom)
    d.text(x + 14, top + 5, "+", 14, italic=False)
    d.text(x + 14, bottom + 5, "−", 14, italic=False)
    d.text(x + 6, (top + bottom) / 2 + 4, "к фильтру", 11, anchor="start", italic=False,
           color=ACCENT)


def primary(d, x, y, turns, kind):
    """Supply and primary winding, starting at (x, y) going down."""
    d.source(x - 50, y + turns * 5, kind, "U")
    d.line((x - 50, y + turns * 5 - 14), (x - 50, y), (x, y))
    d.line((x - 50, y + turns * 5 + 14), (x - 50, y + turns * 10), (x, y + turns * 10))
    d.coil(x, y, turns, +1, label=None)
    d.text(x - 14, y + turns * 5 + 4, "w<tspan font-size=\"9\" dy=\"3\">1</tspan>", 11)
    d.core(x + 14, y - 6, y + turns * 10 + 6)


def half_wave(kind="sine"):
    d = Drawing(420, 170, "Однополупериодная однофазная")
    primary(d, 90, 40, 8, kind)
    d.coil(118, 40, 8, -1)
    d.text(135, 85, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    d.line((118, 40), (170, 40))
    d.diode(170, 40, 240, 40, "VD")
    d.line((240, 40), (320, 40))
    d.line((118, 120), (320, 120))
    output(d, 320, 40, 120)
    return d


def mid_point(kind="sine", title="Двухфазная со средней точкой (С.Т.)"):
    d = Drawing(420, 220, title)
    primary(d, 90, 40, 14, kind)
    d.coil(118, 30, 8, -1)
    d.coil(118, 110, 8, -1)
    d.text(140, 75, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    d.text(140, 155, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    d.line((118, 30), (190, 30))
    d.diode(190, 30, 250, 30, "VD1")
    d.line((250, 30), (320, 30))
    d.line((118, 190), (190, 190))
    d.diode(190, 190, 250, 190, "VD2", -1)
    d.line((250, 190), (270, 190), (270, 30))
    d.dot(270, 30)
    # the middle point is the minus of the output
    d.dot(118, 110)
    d.hop(118, 110, 320, [270])
    d.text(165, 104, "С.Т.", 11, italic=False, color=ACCENT)
    output(d, 320, 30, 110)
    return d


def bridge(kind="sine", title="Однофазная мостовая"):
    d = Drawing(440, 220, title)
    primary(d, 90, 60, 10, kind)
    d.coil(118, 60, 10, -1)
    d.text(138, 115, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    # the bridge as a diamond: the winding across left and right, the output
    # across top (+) and bottom (−)
    left, right, top, bottom = (190, 110), (290, 110), (240, 60), (240, 160)
    d.line((118, 60), (160, 60), (160, 110), left)
    d.line((118, 160), (150, 160), (150, 200), (310, 200), (310, 110), right)
    d.diode(*left, *top, "VD1", -1)
    d.diode(*right, *top, "VD2")
    d.diode(*bottom, *left, "VD3", -1)
    d.diode(*bottom, *right, "VD4")
    d.dot(*left)
    d.dot(*right)
    d.line(top, (240, 30), (360, 30))
    d.line(bottom, (240, 180))
    d.hop(240, 180, 360, [310])
    output(d, 360, 30, 180)
    return d


def doubler():
    d = Drawing(420, 220, "Однофазная с удвоением напряжения")
    primary(d, 90, 60, 10, "sine")
    d.coil(118, 60, 10, -1)
    d.text(138, 115, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    # one end of the winding to the two diodes, the other to the middle of the two
    # capacitors, hopping over the diodes' column
    d.line((118, 60), (160, 60), (160, 110), (200, 110))
    d.dot(200, 110)
    d.diode(200, 110, 200, 30, "VD1", -1)
    d.diode(200, 190, 200, 150, "VD2", -1)
    d.line((200, 150), (200, 110))
    d.line((200, 30), (330, 30))
    d.line((200, 190), (330, 190))
    d.capacitor(280, 30, 130, "C1")
    d.capacitor(280, 130, 190, "C2")
    d.dot(280, 30)
    d.dot(280, 190)
    d.line((118, 160), (150, 160), (150, 130))
    d.hop(150, 130, 280, [200])
    d.dot(280, 130)
    output(d, 330, 30, 190)
    return d


def star_secondary(d, x, y, phases=3, spacing=40):
    """Secondary windings in a star: each drawn horizontally from the common
    point on the left, x, to its end on the right; returns the ends."""
    ends = []
    for k in range(phases):
        yy = y + spacing * k
        d.line((x, yy), (x + 10, yy))
        d.coil(x + 10, yy, 4, -1, vertical=False)
        d.line((x + 50, yy), (x + 60, yy))
        ends.append((x + 60, yy))
    d.line((x, y), (x, y + spacing * (phases - 1)))
    d.text(x - 12, y + spacing * (phases - 1) / 2 + 4, "0", 11)
    return ends


def three_phase_primary(d, x, y, spacing=40):
    """The three-phase supply and the primaries in a star, coupled to the
    secondaries on the right of the core."""
    d.source(40, y + spacing, "sine", "3~")
    d.line((54, y + spacing - 10), (70, y), (x, y))
    d.line((54, y + spacing), (x, y + spacing))
    d.line((54, y + spacing + 10), (70, y + 2 * spacing), (x, y + 2 * spacing))
    for k in range(3):
        yy = y + spacing * k
        d.coil(x, yy, 4, +1, vertical=False)
    d.line((x + 40, y), (x + 46, y), (x + 46, y + 2 * spacing), (x + 40, y + 2 * spacing))
    d.line((x + 40, y + spacing), (x + 46, y + spacing))
    d.text(x + 20, y - 12, "w<tspan font-size=\"9\" dy=\"3\">1</tspan>", 11)
    d.core(x + 56, y - 14, y + 2 * spacing + 14)


def three_phase_half():
    d = Drawing(460, 200, "Трёхфазная с нулевым выводом")
    three_phase_primary(d, 90, 50)
    ends = star_secondary(d, 160, 50)
    d.text(190, 36, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    for k, (x, y) in enumerate(ends):
        d.diode(x, y, x + 60, y, f"VD{k + 1}")
        d.line((x + 60, y), (300, y))
    d.line((300, 50), (300, 130))
    d.dot(300, 90)
    d.line((300, 50), (380, 50))
    d.dot(300, 50)
    d.line((160, 130), (160, 170), (380, 170))
    output(d, 380, 50, 170)
    return d


def three_phase_bridge(delta):
    title = ("Трёхфазная мостовая, вторичные обмотки треугольником" if delta
             else "Трёхфазная мостовая, вторичные обмотки звездой")
    d = Drawing(520, 230, title)
    three_phase_primary(d, 90, 60)
    if delta:
        # three windings closed in a ring: a-b, b-c, c-a, nodes on the right
        for k in range(3):
            yy = 60 + 40 * k
            d.line((160, yy), (170, yy))
            d.coil(170, yy, 4, -1, vertical=False)
            d.line((210, yy), (230, yy))
        # each winding's left end joins the next winding's right end
        # ring: left of a to right of c, left of b to right of a, left of c to right of b
        d.line((160, 60), (152, 60), (152, 212), (224, 212), (224, 140))
        d.line((160, 100), (156, 100), (156, 80), (220, 80), (220, 60))
        d.line((160, 140), (156, 140), (156, 120), (220, 120), (220, 100))
        for k in range(3):
            d.dot(220 if k < 2 else 224, 60 + 40 * k)
        d.text(190, 46, "w<tspan font-size=\"9\" dy=\"3\">2</tspan> (Δ)", 11)
        nodes = [(230, 60 + 40 * k) for k in range(3)]
    else:
        ends = star_secondary(d, 160, 60)
        d.text(190, 46, "w<tspan font-size=\"9\" dy=\"3\">2</tspan> (Y)", 11)
        nodes = [(x + 10, y) for x, y in ends]
        for (x, y), (ex, ey) in zip(nodes, ends):
            d.line((ex, ey), (x, y))
    # six diodes, one column per phase: to the plus rail above, from the minus
    # rail below; a phase's wire hops over the columns before its own
    cols = [280, 330, 380]
    for k, ((x, y), cx) in enumerate(zip(nodes, cols)):
        d.hop(x, y, cx, cols[:k])
        d.dot(cx, y)
        d.line((cx, 58), (cx, 162))
        d.diode(cx, 58, cx, 30, f"VD{2 * k + 1}", -1)
        d.diode(cx, 190, cx, 162, f"VD{2 * k + 2}", -1)
    d.line((280, 30), (430, 30))
    d.line((280, 190), (430, 190))
    output(d, 430, 30, 190)
    return d


def six_phase():
    d = Drawing(460, 320, "Шестифазная звезда с нулевым выводом")
    three_phase_primary(d, 90, 100)
    ends = star_secondary(d, 160, 40, phases=6, spacing=40)
    d.text(190, 26, "w<tspan font-size=\"9\" dy=\"3\">2</tspan>", 11)
    for k, (x, y) in enumerate(ends):
        d.diode(x, y, x + 60, y, f"VD{k + 1}")
        d.line((x + 60, y), (300, y))
    d.line((300, 40), (300, 240))
    for k in range(1, 6):
        d.dot(300, 40 + 40 * k)
    d.line((300, 40), (380, 40))
    d.dot(300, 40)
    d.line((160, 240), (160, 290), (380, 290))
    d.text(230, 312, "фазы a, b, c и −a, −b, −c: две звезды в противофазе", 10, italic=False,
           color=ACCENT)
    output(d, 380, 40, 290)
    return d


def filter_input(d, x, top, bottom):
    """A filter's input terminals at x, from the rectifier: + above, − below."""
    d.terminal(x, top)
    d.terminal(x, bottom)
    d.text(x - 14, top + 5, "+", 14, italic=False)
    d.text(x - 14, bottom + 5, "−", 14, italic=False)


def lc_filter():
    d = Drawing(360, 150, "Фильтр с индуктивной реакцией (LC)")
    filter_input(d, 30, 40, 120)
    d.line((30, 40), (90, 40))
    d.coil(90, 40, 6, -1, vertical=False, label="L")
    d.line((150, 40), (300, 40))
    d.line((30, 120), (300, 120))
    d.capacitor(190, 40, 120, "C")
    d.resistor(270, 40, 120)
    d.dot(190, 40)
    d.dot(190, 120)
    return d


def c_filter():
    d = Drawing(300, 150, "Фильтр с ёмкостной реакцией (C)")
    filter_input(d, 30, 40, 120)
    d.line((30, 40), (240, 40))
    d.line((30, 120), (240, 120))
    d.capacitor(120, 40, 120, "C")
    d.resistor(210, 40, 120)
    d.dot(120, 40)
    d.dot(120, 120)
    return d


def e_labels(d, x_in, x_out, top, bottom, e_in="E<tspan font-size=\"9\" dy=\"3\">2</tspan>",
             e_out="E<tspan font-size=\"9\" dy=\"3\">1</tspan>"):
    d.terminal(x_in, top)
    d.terminal(x_in, bottom)
    d.terminal(x_out, top)
    d.terminal(x_out, bottom)
    d.text(x_in - 20, (top + bottom) / 2 + 4, e_in, 12)
    d.text(x_out + 22, (top + bottom) / 2 + 4, e_out, 12)


def series_switch(d, top):
    """The input's + and the switch in series (collector at left), a box "VT" up to
    the switching node at x = 200."""
    d.text(18, top + 5, "+", 13, italic=False)
    d.line((30, top), (90, top))
    d.items.append(f'<rect x="90" y="{top - 12}" width="50" height="24" fill="#ffffff"/>')
    d.text(115, top + 5, "VT", 12)
    d.line((140, top), (200, top))
    d.dot(200, top)


def load(d, node_x, cap_x, top, bottom, inverted=False):
    """The filter capacitor at cap_x and the load, the common wire from the input
    on, and its joints at the node and the capacitor. An inverted output has a
    non-polar capacitor drawn from the common wire up."""
    if inverted:
        d.capacitor(cap_x, bottom, top, "C", polar=False)
    else:
        d.capacitor(cap_x, top, bottom, "C")
    d.resistor(370, top, bottom)
    d.line((30, bottom), (400, bottom))
    for x in (node_x, cap_x):
        d.dot(x, bottom)
    d.dot(cap_x, top)


def step_down():
    d = Drawing(440, 190, "Понижающий стабилизатор")
    top, bottom = 40, 150
    e_labels(d, 30, 400, top, bottom)
    series_switch(d, top)
    d.diode(200, bottom, 200, top, "VD", -1)
    d.coil(220, top, 6, -1, vertical=False, label="L")
    d.line((200, top), (220, top))
    d.line((280, top), (400, top))
    load(d, 200, 320, top, bottom)
    d.text(220, 180, "VT — ключевой транзистор, открывается импульсами частоты F", 10,
           italic=False, color=ACCENT)
    return d


def inverting():
    d = Drawing(440, 190, "Полярно-инвертирующий стабилизатор")
    top, bottom = 40, 150
    e_labels(d, 30, 400, top, bottom, e_out="−E<tspan font-size=\"9\" dy=\"3\">1</tspan>")
    series_switch(d, top)
    # the choke to the common wire
    d.line((200, top), (200, top + 25))
    d.coil(200, top + 25, 6, +1, vertical=True)
    d.text(222, top + 58, "L", 12)
    d.line((200, top + 85), (200, bottom))
    # diode from the output to the switch node: output is negative
    d.diode(280, top, 200, top, "VD")
    d.line((280, top), (400, top))
    load(d, 200, 320, top, bottom, inverted=True)
    d.text(400, top - 12, "−", 13, italic=False)
    d.text(220, 180, "выход обратной полярности относительно общего провода", 10,
           italic=False, color=ACCENT)
    return d


def step_up():
    d = Drawing(440, 190, "Повышающий стабилизатор")
    top, bottom = 40, 150
    e_labels(d, 30, 400, top, bottom)
    d.text(18, top + 5, "+", 13, italic=False)
    d.line((30, top), (60, top))
    d.coil(60, top, 6, -1, vertical=False, label="L")
    d.line((120, top), (170, top))
    d.dot(170, top)
    d.line((170, top), (170, 70))
    d.items.append(f'<rect x="155" y="70" width="30" height="50" fill="#ffffff"/>')
    d.text(170, 100, "VT", 11)
    d.line((170, 120), (170, bottom))
    d.diode(170, top, 250, top, "VD")
    d.line((250, top), (400, top))
    load(d, 170, 300, top, bottom)
    d.text(220, 180, "VT замыкает дроссель на общий провод, энергия уходит через VD", 10,
           italic=False, color=ACCENT)
    return d


DRAWINGS = {
    "half_wave": half_wave(),
    "mid_point": mid_point(),
    "bridge": bridge(),
    "doubler": doubler(),
    "three_phase_half": three_phase_half(),
    "three_phase_star": three_phase_bridge(False),
    "three_phase_delta": three_phase_bridge(True),
    "six_phase_star": six_phase(),
    "rect_mid_point": mid_point("pulse", "Со средней точкой, питание напряжением прямоугольной формы"),
    "rect_bridge": bridge("pulse", "Мостовая, питание напряжением прямоугольной формы"),
    "filter_lc": lc_filter(),
    "filter_c": c_filter(),
    "step_down": step_down(),
    "inverting": inverting(),
    "step_up": step_up(),
}

if __name__ == "__main__":
    for name, drawing in DRAWINGS.items():
        with open(f"{name}.svg", "w", encoding="utf-8") as out:
            out.write(drawing.svg())
