#!/usr/bin/env python3
"""Writes CallListBackground.png, the picture shown faintly in the middle of the call list:
a speech bubble with three dots beside an envelope, in pale blues that keep the list's
text readable over it, on a transparent ground. Run it after changing the picture; it also
writes the embedded copy ../calllist/ui/CallListBackgroundPng.inc."""
import os
import struct
import zlib

WIDTH, HEIGHT, SAMPLES = 240, 160, 4
FILL = (214, 226, 244)
EDGE = (176, 196, 228)


def in_round_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def bubble(x, y):
    return (in_round_rect(x, y, 12, 10, 150, 100, 22) or
            in_triangle(x, y, (40, 96), (70, 96), (30, 130)))


def envelope(x, y):
    return in_round_rect(x, y, 132, 70, 228, 140, 6)


def sample(x, y):
    """The colour and coverage of one point: edges drawn 3 px wide inside each shape."""
    dots = any((x - cx) ** 2 + (y - 55) ** 2 <= 100 for cx in (52, 81, 110))
    if envelope(x, y):
        inner = in_round_rect(x, y, 135, 73, 225, 137, 4)
        flap = abs((y - 73) - 0.95 * (47 - abs(x - 180))) < 1.8  # the V of the flap
        return (EDGE if not inner or flap else FILL), 1.0
    if bubble(x, y):
        inner = (in_round_rect(x, y, 15, 13, 147, 97, 19) or
                 in_triangle(x, y, (44, 92), (66, 92), (35, 124)))
        return (EDGE if not inner or dots else FILL), 1.0
    return (0, 0, 0), 0.0


def pixels():
    rows = []
    step = 1.0 / SAMPLES
    for py in range(HEIGHT):
        row = bytearray([0])  # filter: none
        for px in range(WIDTH):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour, cover = sample(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    r += colour[0] * cover
                    g += colour[1] * cover
                    b += colour[2] * cover
                    a += cover
            n = SAMPLES * SAMPLES
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(pixels(), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(here, "CallListBackground.png"), "wb") as out:
        out.write(png)
    lines = ["// Made by resources/make_list_background.py from CallListBackground.png.",
             "static const unsigned char kCallListBackgroundPng[] = {"]
    for i in range(0, len(png), 12):
        lines.append("  " + ", ".join("0x%02x" % b for b in png[i:i + 12]) + ",")
    lines.append("};")
    lines.append("static const unsigned int kCallListBackgroundPng_len = %d;" % len(png))
    with open(os.path.join(here, "..", "calllist", "ui", "CallListBackgroundPng.inc"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
