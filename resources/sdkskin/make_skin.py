#!/usr/bin/env python3
"""Draws the operator panel's default skin: a picture pair for every button
of the row (resting and pressed) and the panel's logo. Our own drawing, plain
gradients and shapes; run it again after changing the look."""
import struct
import zlib

ROW = ["BtnConn", "BtnDisconn", "BtnRec", "BtnSnapShot", "BtnTalk", "BtnClearAlarm", "BtnMute",
       "BtnPlayLocal", "BtnPlayRemote", "BtnDevSetup", "BtnLocalSetup", "BtnLanguage"]


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(struct.pack("BBBB", *pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def button(top, bottom, edge):
    w, h, r = 79, 35, 6

    def pixel(x, y):
        cx = min(max(x, r), w - 1 - r)
        cy = min(max(y, r), h - 1 - r)
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        t = y / (h - 1)
        c = [int(top[i] * (1 - t) + bottom[i] * t) for i in range(3)]
        if d > r - 1.2 or x in (0, w - 1) or y in (0, h - 1):
            c = list(edge)
        return (c[0], c[1], c[2], 255)

    return w, h, pixel


def logo():
    w, h = 150, 60

    def pixel(x, y):
        # A lens: concentric rings on a dark plate, and a bar underneath.
        dx, dy = x - 40, y - 30
        d = (dx * dx + dy * dy) ** 0.5
        if d < 8:
            return (30, 160, 220, 255)
        if d < 14:
            return (20, 40, 60, 255)
        if d < 20:
            return (90, 190, 120, 255)
        if 70 <= x <= 140 and 24 <= y <= 36:
            return (200, 210, 220, 255) if (x // 10) % 2 == 0 else (90, 190, 120, 255)
        return (0, 0, 0, 0)

    return w, h, pixel


for name in ROW:
    png(f"{name}_PicDefault.png", *button((72, 86, 104), (38, 46, 58), (110, 128, 150)))
    png(f"{name}_PicDown.png", *button((30, 90, 60), (60, 140, 95), (120, 200, 150)))
png("ImgLogo.png", *logo())
