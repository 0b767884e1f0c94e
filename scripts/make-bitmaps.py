#!/usr/bin/env python3
"""Writes the workspace's tool, target and drag-cursor bitmaps and the graph
kinds' button images (XBM) into data/bitmaps.  Run it again after changing a glyph; the files are kept in
the tree."""
import os
import sys

FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}

def write_xbm(path, name, rows, hot=None):
    h = len(rows)
    w = len(rows[0])
    data = []
    for row in rows:
        for x0 in range(0, w, 8):
            b = 0
            for i in range(8):
                if x0 + i < w and row[x0 + i] == '1':
                    b |= 1 << i
            data.append(b)
    with open(path, 'w') as f:
        f.write(f"#define {name}_width {w}\n#define {name}_height {h}\n")
        if hot:
            f.write(f"#define {name}_x_hot {hot[0]}\n#define {name}_y_hot {hot[1]}\n")
        f.write(f"static unsigned char {name}_bits[] = {{\n")
        f.write(",\n".join("   " + ", ".join(f"0x{b:02x}" for b in data[i:i + 12]) for i in range(0, len(data), 12)))
        f.write("};\n")

def label_icon(text, w=40, h=28, scale=2):
    grid = [[0] * w for _ in range(h)]
    for x in range(w):
        grid[0][x] = grid[h - 1][x] = 1
    for y in range(h):
        grid[y][0] = grid[y][w - 1] = 1
    tw = len(text) * 5 * scale + (len(text) - 1) * scale
    x0 = (w - tw) // 2
    y0 = (h - 7 * scale) // 2
    for n, ch in enumerate(text):
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == '1':
                    for dy in range(scale):
                        for dx in range(scale):
                            grid[y0 + gy * scale + dy][x0 + n * 6 * scale + gx * scale + dx] = 1
    return ["".join("1" if v else "0" for v in row) for row in grid]

TOOLS = {
    'expression.tool': 'EXP', 'statistics.tool': 'STA', 'sort.tool': 'SRT', 'join.tool': 'JN',
    'transfer.tool': 'XFR', 'condition.tool': 'WHR', 'variable.tool': 'VAR', 'group.tool': 'GRP',
    'edit.tool': 'ROW', 'table.tool': 'TAB', 'user.tool': 'USR', 'index.tool': 'IDX',
    'column.tool': 'COL', 'privilege.tool': 'PRV',
    'term.target': 'TRM', 'graph.target': 'GRF', 'table.target': 'TBL', 'pipe.target': 'PIP',
}

def drag_cursor():
    # An arrow with a small box at its tail; the hot spot is the arrow's tip.
    shape = [[0] * 16 for _ in range(16)]
    for i in range(9):
        for j in range(i + 1):
            if j == 0 or j == i or i == 8:
                shape[i][j] = 1
    for y in range(9, 15):
        for x in range(6, 15):
            if y in (9, 14) or x in (6, 14):
                shape[y][x] = 1
    mask = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if any(shape[yy][xx] for yy in range(max(0, y - 1), min(16, y + 2)) for xx in range(max(0, x - 1), min(16, x + 2))):
                mask[y][x] = 1
    rows = lambda g: ["".join("1" if v else "0" for v in r) for r in g]
    return rows(shape), rows(mask)

# ---- the graph kinds' button images, named by each kind's format file ----

KW, KH = 48, 32

class Canvas:
    def __init__(self):
        self.g = [[0] * KW for _ in range(KH)]
    def dot(self, x, y):
        if 0 <= x < KW and 0 <= y < KH:
            self.g[y][x] = 1
    def line(self, x0, y0, x1, y1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy
    def poly(self, pts):
        for a, b in zip(pts, pts[1:]):
            self.line(*a, *b)
    def rect(self, x0, y0, x1, y1, fill=False):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or y in (y0, y1) or x in (x0, x1):
                    self.dot(x, y)
    def circle(self, cx, cy, r, ry=None):
        import math
        ry = r if ry is None else ry
        for i in range(360):
            a = math.radians(i)
            self.dot(round(cx + r * math.cos(a)), round(cy + ry * math.sin(a)))
    def marker(self, x, y):
        self.line(x - 1, y, x + 1, y)
        self.line(x, y - 1, x, y + 1)
    def axes(self):
        self.line(4, 2, 4, 28)
        self.line(4, 28, 44, 28)
    def rows(self):
        return ["".join("1" if v else "0" for v in r) for r in self.g]

def k_line(c):
    c.axes(); c.poly([(6, 24), (14, 14), (22, 18), (30, 8), (38, 12), (44, 4)])
def k_scat(c):
    c.axes()
    for x, y in [(9, 22), (13, 17), (17, 20), (21, 12), (26, 15), (30, 8), (35, 11), (40, 5)]:
        c.marker(x, y)
def k_imp(c):
    c.axes()
    for x, y in [(9, 20), (15, 12), (21, 16), (27, 6), (33, 10), (39, 14)]:
        c.line(x, 27, x, y)
def k_hilo(c):
    c.axes()
    for x, lo, hi in [(10, 18, 8), (18, 22, 12), (26, 16, 4), (34, 20, 10), (41, 14, 6)]:
        c.line(x, lo, x, hi); c.line(x - 2, hi, x, hi); c.line(x, lo, x + 2, lo)
def k_vector(c):
    c.axes()
    for x, y, u, v in [(8, 22, 16, 16), (18, 20, 26, 10), (28, 18, 38, 14), (14, 10, 22, 6)]:
        c.line(x, y, u, v); c.marker(u, v)
def k_bar(c):
    c.axes()
    for x, h in [(8, 12), (16, 20), (24, 8), (32, 16), (40, 22)]:
        c.rect(x - 2, 28 - h, x + 2, 28)
def k_hbar(c):
    c.axes()
    for y, w in [(6, 30), (12, 18), (18, 36), (24, 24)]:
        c.rect(4, y - 2, 4 + w, y + 2)
def k_polar(c):
    c.circle(24, 16, 13); c.circle(24, 16, 7); c.line(11, 16, 37, 16); c.line(24, 3, 24, 29)
    c.poly([(24, 16), (30, 8), (35, 14), (28, 22), (24, 16)])
def k_surf(c):
    for i in range(5):
        c.poly([(4 + 5 * i, 28 - 3 * i), (14 + 5 * i, 20 - 3 * i - (4 if i % 2 else 0)), (24 + 5 * i, 24 - 3 * i)])
    for j in range(3):
        c.line(4 + 10 * j, 28 - 4 * j, 24 + 10 * j, 16 - 4 * j)
def k_imp3(c):
    c.line(4, 28, 30, 28); c.line(4, 28, 18, 18); c.line(4, 28, 4, 4)
    for x, y, h in [(10, 26, 10), (16, 24, 16), (22, 22, 8), (28, 25, 14), (34, 21, 18), (40, 23, 12)]:
        c.line(x, y, x, y - h); c.marker(x, y - h)
def k_worm(c):
    c.line(4, 28, 30, 28); c.line(4, 28, 18, 18); c.line(4, 28, 4, 4)
    c.poly([(8, 24), (14, 14), (22, 20), (28, 8), (36, 14), (42, 6)])
    c.poly([(8, 25), (14, 15), (22, 21), (28, 9), (36, 15), (42, 7)])
def k_trend(c):
    c.axes()
    c.poly([(6, 20), (10, 20), (10, 14), (18, 14), (18, 18), (26, 18), (26, 8), (34, 8), (34, 12), (44, 12)])
    for x in range(8, 44, 8):
        c.dot(x, 27)
def k_cont(c):
    c.axes()
    for r in (4, 8, 12):
        c.circle(24, 15, r + 4, r)
def k_prob(c):
    c.axes()
    for y in range(6, 28, 5):
        c.line(5, y, 7, y)
    for x, y in [(8, 26), (12, 24), (16, 21), (20, 18), (24, 16), (28, 14), (32, 11), (36, 8), (40, 5)]:
        c.marker(x, y)
    c.line(6, 27, 42, 4)
def k_hist(c):
    c.axes()
    tops = [22, 16, 8, 6, 12, 18, 24]
    for i, t in enumerate(tops):
        c.rect(6 + 5 * i, t, 11 + 5 * i, 28)
def k_surf3d(c):
    k_surf(c)
    for y in range(10, 24, 2):
        for x in range(14 + (y % 4), 36, 4):
            c.dot(x, y)
def k_map(c):
    c.axes()
    c.circle(18, 14, 8, 6); c.circle(32, 18, 7, 6)
    for y in range(10, 19, 2):
        for x in range(13, 24, 2):
            c.dot(x, y)
def k_image(c):
    c.axes()
    for j in range(6):
        for i in range(9):
            if (i + j) % 2 == 0:
                c.rect(6 + 4 * i, 4 + 4 * j, 9 + 4 * i, 7 + 4 * j, fill=True)
def k_box(c):
    c.axes()
    for x, lo, q1, q3, hi in [(12, 24, 20, 12, 6), (24, 22, 18, 10, 4), (36, 26, 22, 16, 10)]:
        c.line(x, lo, x, q1); c.line(x, q3, x, hi)
        c.rect(x - 4, q3, x + 4, q1)
        c.line(x - 4, (q1 + q3) // 2, x + 4, (q1 + q3) // 2)
        c.line(x - 2, lo, x + 2, lo); c.line(x - 2, hi, x + 2, hi)
def k_wafer(c):
    c.circle(24, 16, 14)
    for x in range(14, 35, 5):
        c.line(x, 4, x, 28)
    for y in range(6, 27, 5):
        c.line(12, y, 36, y)
    c.line(19, 30, 29, 30)
def k_trendbar(c):
    c.axes()
    for x, h in [(8, 10), (14, 14), (20, 8), (26, 18), (32, 12), (38, 20)]:
        c.rect(x - 2, 28 - h, x + 2, 28, fill=(x // 6) % 2 == 0)
def k_pie(c):
    import math
    c.circle(24, 16, 13)
    for deg in (0, 100, 210, 290):
        a = math.radians(deg)
        c.line(24, 16, round(24 + 13 * math.cos(a)), round(16 + 13 * math.sin(a)))

KINDS = [
    ('line.graph', k_line), ('scat.graph', k_scat), ('imp.graph', k_imp), ('hilo.graph', k_hilo),
    ('vector.graph', k_vector), ('bar.graph', k_bar), ('hbar.graph', k_hbar), ('polar.graph', k_polar),
    ('surf.graph', k_surf), ('imp3.graph', k_imp3), ('worm.graph', k_worm), ('trend.graph', k_trend),
    ('cont.graph', k_cont), ('prob.graph', k_prob), ('hist.graph', k_hist), ('surf3d.graph', k_surf3d),
    ('map.graph', k_map), ('image.graph', k_image), ('box.graph', k_box), ('wafer.graph', k_wafer),
    ('trendbar.graph', k_trendbar), ('pie.graph', k_pie),
]

def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'data', 'bitmaps')
    os.makedirs(out, exist_ok=True)
    for file, text in TOOLS.items():
        write_xbm(os.path.join(out, file), file.replace('.', '_'), label_icon(text))
    shape, mask = drag_cursor()
    write_xbm(os.path.join(out, 'drag.cursor'), 'drag', shape, hot=(1, 1))
    write_xbm(os.path.join(out, 'dragm.cursor'), 'dragm', mask, hot=(1, 1))
    for file, draw in KINDS:
        c = Canvas()
        draw(c)
        write_xbm(os.path.join(out, file), file.replace('.', '_'), c.rows())

main()
