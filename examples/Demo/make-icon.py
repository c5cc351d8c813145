#!/usr/bin/env python3
"""Writes Demo.ico: one 16x16 image, 32 bits per pixel, a blue square with a white frame."""
import struct
import sys

SIZE = 16


def pixel(x, y):
    # Rows are stored bottom-up; the picture is symmetric, so y needs no flipping.
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        return (0xFF, 0xFF, 0xFF, 0xFF)  # white frame (B, G, R, A)
    if 4 <= x <= 11 and 4 <= y <= 11:
        return (0x20, 0xA0, 0xF0, 0xFF)  # orange centre
    return (0xC0, 0x60, 0x10, 0xFF)  # blue


def image():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes(pixel(x, y)) for y in range(SIZE) for x in range(SIZE))
    and_mask = bytes(4 * SIZE)  # 16 bits a row, padded to 32: every pixel opaque
    return header + xor + and_mask


def main(out):
    body = image()
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(body), 6 + 16)
    with open(out, "wb") as f:
        f.write(icondir + entry + body)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Demo.ico")
