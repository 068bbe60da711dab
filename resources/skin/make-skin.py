#!/usr/bin/env python3
"""The console's default skin: line glyphs on rounded tiles in a calm dark
palette, one SVG per button state, rendered to the PNGs the main window
loads ("<Component>_PicDefault.png", "_PicEnter.png", "_PicDown.png", each
also at twice the size as "@2x" for high-density screens) plus Image/Skin.ini
and a contact sheet of every button.

    resources/skin/make-skin.py [contact-sheet.png]

Needs python3 and rsvg-convert (librsvg2-bin); the outputs are committed, so
a build does not."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SVG_DIR = os.path.join(HERE, "svg")
IMG_DIR = os.path.join(HERE, "Image")
SIZE = 40  # logical pixels of a tile

# Palette: slate background, soft text, one teal accent; red only for recording/alarm.
BG = "#1e2227"
PLAY = "#101214"
TEXT = "#d8dee4"
TIME = "#6cc3d5"
STATES = {
    # state: tile fill, tile border, glyph colour
    "PicDefault": ("#272c33", "#343b44", "#b9c2cc"),
    "PicEnter": ("#303741", "#6cc3d5", "#e8eef3"),
    "PicDown": ("#1f5f6e", "#6cc3d5", "#ffffff"),
}
RED = {"PicDefault": "#d46a6a", "PicEnter": "#ef8080", "PicDown": "#ffb0b0"}


def grid(cells):
    """Layout glyph: cells as (col, row, w, h) on an n x n board inside 4..20;
    the gaps shrink with the cells so that dense layouts stay readable."""
    n = max(c[0] + c[2] for c in cells)
    step = 16.0 / n
    gap = min(1.2, step * 0.3)
    out = []
    for c, r, w, h in cells:
        out.append('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" rx="%.2f"/>'
                   % (4 + c * step + gap / 2, 4 + r * step + gap / 2, w * step - gap, h * step - gap,
                      min(0.6, gap / 2)))
    return "".join(out)


def square(n):
    return grid([(c, r, 1, 1) for r in range(n) for c in range(n)])


def dense(n):
    """Layouts too fine to draw cell by cell at button size: a ruled frame and the pane count."""
    return ('<rect x="4" y="4" width="16" height="16" rx="1.2" fill="none" stroke-width="1.2" class="frame"/>'
            '<text x="12" y="15.6" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold"'
            ' font-size="9.5" stroke="none">%d</text>' % n)


# Glyphs on a 24 x 24 board, stroked with the state's glyph colour.
GLYPHS = {
    "BtnLive": '<rect x="4" y="5" width="16" height="11" rx="1.5"/><path d="M9 20h6M12 16v4"/>',
    "BtnSystem": '<circle cx="12" cy="12" r="3"/><path d="M12 3.5v3M12 17.5v3M3.5 12h3M17.5 12h3'
                 'M6 6l2.1 2.1M15.9 15.9L18 18M6 18l2.1-2.1M15.9 8.1L18 6"/>',
    "BtnMap": '<path d="M4 6l5-2 6 2 5-2v14l-5 2-6-2-5 2z M9 4v14 M15 6v14"/>',
    "BtnDevList": '<path d="M9 7h11M9 12h11M9 17h11"/><circle cx="5" cy="7" r="1"/><circle cx="5" cy="12" r="1"/>'
                  '<circle cx="5" cy="17" r="1"/>',
    "BtnDevControl": '<circle cx="12" cy="12" r="2.5"/><path d="M12 3l-2 2.5h4z M12 21l-2-2.5h4z M3 12l2.5-2v4z'
                     ' M21 12l-2.5-2v4z"/>',
    "BtnConnect": '<path d="M8 5.5l11 6.5-11 6.5z"/>',
    "BtnDisconn": '<rect x="6.5" y="6.5" width="11" height="11" rx="1.5"/>',
    "BtnDelDev": '<path d="M5 7h14M10 7V4.5h4V7M7 7l1 13h8l1-13M10.5 10.5v6M13.5 10.5v6"/>',
    "BtnSnapshot": '<path d="M4 8h3.5l1.5-2.5h6L16.5 8H20v11H4z"/><circle cx="12" cy="13" r="3.5"/>',
    "BtnRec": '<circle cx="12" cy="12" r="6.5"/><circle cx="12" cy="12" r="3" class="red"/>',
    "BtnTalk": '<rect x="9.5" y="3.5" width="5" height="10" rx="2.5"/><path d="M6.5 11a5.5 5.5 0 0 0 11 0'
               'M12 16.5v4M9 20.5h6"/>',
    "BtnAlarm": '<path d="M6 17h12l-1.5-2V10a4.5 4.5 0 0 0-9 0v5z M10.5 19.5a1.5 1.5 0 0 0 3 0"/>'
                '<path d="M19.5 6.5l1.5-1.5M4.5 6.5L3 5" class="red"/>',
    "BtnDevSetup": '<path d="M5 7h14M5 12h14M5 17h14"/><circle cx="9" cy="7" r="1.8"/><circle cx="15" cy="12" r="1.8"/>'
                   '<circle cx="8" cy="17" r="1.8"/>',
    "BtnRemotePlay": '<path d="M7 18h10a4 4 0 0 0 .5-8 5.5 5.5 0 0 0-10.6 1.5A3.3 3.3 0 0 0 7 18z'
                     ' M10.5 11.5v4.5l4-2.25z"/>',
    "BtnPlayFile": '<path d="M3.5 7V18.5h17V8.5h-8l-2-2.5H4.5z M10.5 11v5l4-2.5z"/>',
    "BtnCaptureSearch": '<rect x="3.5" y="5" width="13" height="10" rx="1"/><path d="M5.5 13l3-3 2.5 2.5 1.5-1.5 2 2"/>'
                        '<circle cx="16.5" cy="16.5" r="3"/><path d="M18.7 18.7L21 21"/>',
    "BtnSplit1": square(1),
    "BtnSplit4": square(2),
    "BtnSplit6": grid([(0, 0, 2, 2), (2, 0, 1, 1), (2, 1, 1, 1), (0, 2, 1, 1), (1, 2, 1, 1), (2, 2, 1, 1)]),
    "BtnSplit8": grid([(0, 0, 3, 3)] + [(3, r, 1, 1) for r in range(3)] + [(c, 3, 1, 1) for c in range(4)]),
    "BtnSplit9": square(3),
    "BtnSplit10": grid([(0, 0, 2, 2), (2, 0, 2, 2)] + [(c, r, 1, 1) for r in (2, 3) for c in range(4)]),
    "BtnSplit16": square(4),
    "BtnSplit25": dense(25),
    "BtnSplit36": dense(36),
    "BtnSplit64": dense(64),
    "BtnPreScreen": '<path d="M14.5 5.5L8 12l6.5 6.5"/>',
    "BtnNextScreen": '<path d="M9.5 5.5L16 12l-6.5 6.5"/>',
    "BtnCycle": '<path d="M18.5 9.5A7 7 0 0 0 5.6 9M5.5 14.5A7 7 0 0 0 18.4 15 M18.8 5.5v4h-4 M5.2 18.5v-4h4"/>',
    "BtnCycleAdd": '<path d="M12 6v12M6 12h12"/>',
    "BtnCycleDel": '<path d="M6 12h12"/>',
    "BtnHelp": '<circle cx="12" cy="12" r="8.5"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.4-1 .9-1 1.7v.5"/>'
               '<circle cx="12" cy="17" r=".6"/>',
    "BtnSysLog": '<path d="M6.5 3.5h8l3 3v14h-11z M14.5 3.5v3h3 M9 11h6M9 14h6M9 17h4"/>',
    "BtnSysSetup": '<path d="M7 4v16M12 4v16M17 4v16"/><rect x="5" y="13" width="4" height="2.5" rx=".8"/>'
                   '<rect x="10" y="7" width="4" height="2.5" rx=".8"/><rect x="15" y="15" width="4" height="2.5" rx=".8"/>',
    "BtnDevSearch": '<circle cx="10.5" cy="10.5" r="5.5"/><path d="M14.5 14.5L20 20"/>',
    "BtnGroupManage": '<rect x="4" y="4" width="7" height="7" rx="1"/><rect x="13" y="4" width="7" height="7" rx="1"/>'
                      '<rect x="4" y="13" width="7" height="7" rx="1"/><path d="M16.5 13.5v6M13.5 16.5h6"/>',
    "BtnDevManage": '<path d="M3.5 8.5l12-3 1.5 6-12 3z M15.8 7.5l4-1.5v6l-3.2-.9 M8 14.2l.8 3.3H4.5 M4.5 15v5"/>',
    "BtnDevRecCfg": '<rect x="4" y="5.5" width="16" height="14" rx="1.5"/><path d="M4 9.5h16M8 3.5v4M16 3.5v4"/>'
                    '<circle cx="12" cy="14.5" r="2" class="red"/>',
    "BtnModifyPsd": '<circle cx="8" cy="12" r="3.5"/><path d="M11.5 12H20M17 12v3M19.5 12v2.5"/>',
    "BtnUserManage": '<circle cx="12" cy="8.5" r="3.5"/><path d="M5 19.5a7 7 0 0 1 14 0"/>',
    "BtnNVRManage": '<rect x="4" y="5" width="16" height="6" rx="1"/><rect x="4" y="13" width="16" height="6" rx="1"/>'
                    '<path d="M7 8h.01M7 16h.01M11 8h6M11 16h6"/>',
    "BtnMin": '<path d="M6 15h12"/>',
    "BtnMax": '<rect x="6" y="6" width="12" height="12" rx="1"/>',
    "BtnExit": '<path d="M7 7l10 10M17 7L7 17"/>',
}


def tile(name, state):
    fill, border, ink = STATES[state]
    body = GLYPHS[name]
    filled = name.startswith("BtnSplit") or name in ("BtnConnect",)
    glyph_style = ('fill="%s" stroke="none"' % ink) if filled else \
        ('fill="none" stroke="%s" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"' % ink)
    red = RED[state]
    return (
        '<rect x="1" y="1" width="38" height="38" rx="7" fill="%s" stroke="%s" stroke-width="1.2"/>'
        '<style>.red{fill:%s;stroke:%s}.frame{stroke:%s}</style>'
        '<g transform="translate(8 8)" %s>%s</g>' % (fill, border, red, red, ink, glyph_style, body))


def svg(content, w, h):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (w, h, w, h, content))


def render(src, dst, width):
    subprocess.run(["rsvg-convert", "-w", str(width), "-o", dst, src], check=True)


def colour_value(hex_rgb):
    """The skin file's colour values are 0x00BBGGRR."""
    r, g, b = int(hex_rgb[1:3], 16), int(hex_rgb[3:5], 16), int(hex_rgb[5:7], 16)
    return (b << 16) | (g << 8) | r


def main():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(IMG_DIR, exist_ok=True)
    for name in GLYPHS:
        for state in STATES:
            base = "%s_%s" % (name, state)
            src = os.path.join(SVG_DIR, base + ".svg")
            with open(src, "w", encoding="utf-8") as f:
                f.write(svg(tile(name, state), SIZE, SIZE))
            render(src, os.path.join(IMG_DIR, base + ".png"), SIZE)
            render(src, os.path.join(IMG_DIR, base + "@2x.png"), SIZE * 2)
    with open(os.path.join(IMG_DIR, "Skin.ini"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("[Skin]\nBGColor=%d\nPlayColor=%d\nFontColor=%d\nFontColor1=%d\n"
                % (colour_value(BG), colour_value(PLAY), colour_value(TEXT), colour_value(TIME)))
    if len(sys.argv) > 1:
        contact_sheet(sys.argv[1])


def contact_sheet(out):
    """Every button in its three states, with its name, at 2x on the console's background."""
    names = list(GLYPHS)
    cols, cell_w, cell_h = 4, 300, 64
    rows = (len(names) + cols - 1) // cols
    w, h = cols * cell_w + 20, rows * cell_h + 56
    parts = ['<rect width="%d" height="%d" fill="%s"/>' % (w, h, BG),
             '<text x="14" y="30" fill="%s" font-family="DejaVu Sans" font-size="16">'
             'Console skin: default / hover / pressed</text>' % TEXT]
    for i, name in enumerate(names):
        x, y = 14 + (i % cols) * cell_w, 48 + (i // cols) * cell_h
        for j, state in enumerate(STATES):
            parts.append('<g transform="translate(%d %d)">%s</g>' % (x + j * 46, y, tile(name, state)))
        parts.append('<text x="%d" y="%d" fill="%s" font-family="DejaVu Sans" font-size="13">%s</text>'
                     % (x + 142, y + 25, TEXT, name))
    src = out + ".svg"
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg("".join(parts), w, h))
    render(src, out, w)
    os.remove(src)


if __name__ == "__main__":
    main()
