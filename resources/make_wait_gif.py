#!/usr/bin/env python3
"""Writes PleaseWait.gif, the picture of the please-wait window: a 32 x 32 spinner of
12 frames, each shown for 10 hundredths of a second and cleared to the background after
its time (disposal method 2). Run it after changing the picture, then regenerate the
embedded copy:
  xxd -i -n kPleaseWaitGif PleaseWait.gif | sed 's/^unsigned/static const unsigned/' \
    > ../core/ui/PleaseWaitGif.inc"""
import math
import struct
import sys

SIZE, FRAMES, DOTS = 32, 12, 12
PALETTE = [(236, 233, 216), (48, 96, 192), (120, 150, 215), (190, 205, 235)]


def frame_pixels(step):
    pixels = [0] * (SIZE * SIZE)
    for dot in range(DOTS):
        age = (step - dot) % DOTS
        colour = 1 if age == 0 else 2 if age == 1 else 3
        angle = 2 * math.pi * dot / DOTS
        cx, cy = 16 + 11 * math.sin(angle), 16 - 11 * math.cos(angle)
        radius = 3.2 if age == 0 else 2.6
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    pixels[y * SIZE + x] = colour
    return pixels


def lzw(pixels, min_code=2):
    # Plain codes with a clear code before the table would widen the code size: larger
    # than real compression, but valid for every decoder and simple to check.
    clear, end, width = 1 << min_code, (1 << min_code) + 1, min_code + 1
    codes, run = [clear], 0
    for p in pixels:
        if run == (1 << min_code) - 2:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([min_code])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def main(path):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | 0x01, 0, 0)  # 4-colour global table
    for r, g, b in PALETTE:
        data += bytes([r, g, b])
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step in range(FRAMES):
        data += b"\x21\xF9\x04" + bytes([2 << 2]) + struct.pack("<H", 10) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHH", 0, 0, SIZE, SIZE) + b"\x00"
        data += lzw(frame_pixels(step))
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "PleaseWait.gif")
