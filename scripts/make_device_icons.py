#!/usr/bin/python3
"""Draws the scenario tool's device icons (resources/scenario/*.png).

The device list, the Subsystem list, the device editor's selector and the sync
dialog show a scenario device with its icon: a loudspeaker system (normal,
selected, muted, muted and selected), an amplifier and the virtual matrix.
Each is a 32 x 32 RGBA image drawn from a few shapes, light on a transparent
background as the other list icons are. Run from the source tree's root:

    /usr/bin/python3 scripts/make_device_icons.py
"""

import os
import struct
import zlib

import numpy as np

SIZE = 32
OVERSAMPLE = 8

LIGHT = (0xE6, 0xE8, 0xEA)
ACTIVE = (0x4F, 0xB3, 0xFF)
MUTED = (0x9A, 0x9C, 0x9E)
ALERT = (0xE0, 0x4A, 0x3C)


def grid():
    n = SIZE * OVERSAMPLE
    c = (np.arange(n) + 0.5) / OVERSAMPLE
    return np.meshgrid(c, c)


def rect(x0, y0, x1, y1, width=None):
    """A filled rectangle, or its outline of the width."""
    x, y = grid()
    inside = (x >= x0) & (x <= x1) & (y >= y0) & (y <= y1)
    if width is None:
        return inside
    inner = (x >= x0 + width) & (x <= x1 - width) & (y >= y0 + width) & (y <= y1 - width)
    return inside & ~inner


def circle(cx, cy, r, width=None):
    x, y = grid()
    d = np.hypot(x - cx, y - cy)
    return d <= r if width is None else (d <= r) & (d >= r - width)


def line(x0, y0, x1, y1, width):
    x, y = grid()
    dx, dy = x1 - x0, y1 - y0
    t = np.clip(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2


def image(layers):
    """RGBA bytes of the layers (mask, colour), later layers on top."""
    n = SIZE * OVERSAMPLE
    rgb = np.zeros((n, n, 3))
    alpha = np.zeros((n, n))
    for mask, colour in layers:
        rgb[mask] = colour
        alpha[mask] = 1.0
    shape = (SIZE, OVERSAMPLE, SIZE, OVERSAMPLE)
    a = alpha.reshape(shape).mean(axis=(1, 3))
    premultiplied = (rgb * alpha[..., None]).reshape(SIZE, OVERSAMPLE, SIZE, OVERSAMPLE, 3).mean(axis=(1, 3))
    colour = np.where(a[..., None] > 0, premultiplied / np.maximum(a[..., None], 1e-9), 0)
    out = np.dstack([colour, a * 255]).round().clip(0, 255).astype(np.uint8)
    return out


def write_png(path, pixels):
    raw = b"".join(b"\x00" + row.tobytes() for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


def speaker(colour, muted):
    layers = [(rect(7, 3, 25, 29, width=2), colour),
              (circle(16, 10, 3.2), colour),
              (circle(16, 20.5, 6, width=2), colour),
              (circle(16, 20.5, 2), colour)]
    if muted:
        layers += [(line(5, 5, 27, 27, 5), (0, 0, 0)), (line(5, 5, 27, 27, 3), ALERT)]
    return layers


def amplifier():
    return [(rect(2, 9, 30, 23, width=2), LIGHT),
            (rect(2, 9, 5, 23), LIGHT), (rect(27, 9, 30, 23), LIGHT),
            (circle(11, 16, 3, width=1.5), LIGHT), (line(11, 16, 11, 13.5, 1.5), LIGHT),
            (circle(19, 16, 3, width=1.5), LIGHT), (line(19, 16, 21, 14.5, 1.5), LIGHT),
            (rect(23.5, 14.5, 25, 17.5), ACTIVE)]


def matrix():
    layers = [(rect(3, 3, 29, 29, width=2), LIGHT)]
    for i in range(3):
        c = 9.5 + 6.5 * i
        layers += [(line(c, 5, c, 27, 1.5), LIGHT), (line(5, c, 27, c, 1.5), LIGHT)]
    for cx, cy in ((9.5, 16), (16, 9.5), (22.5, 22.5)):
        layers.append((circle(cx, cy, 2.4), ACTIVE))
    return layers


ICONS = {
    "systemspeaker.png": speaker(LIGHT, False),
    "systemspeaker-active.png": speaker(ACTIVE, False),
    "systemspeaker-mute.png": speaker(MUTED, True),
    "systemspeaker-mute-active.png": speaker(ACTIVE, True),
    "systemamp.png": amplifier(),
    "systemvm.png": matrix(),
}


def main():
    folder = os.path.join("resources", "scenario")
    os.makedirs(folder, exist_ok=True)
    for name, layers in ICONS.items():
        write_png(os.path.join(folder, name), image(layers))


if __name__ == "__main__":
    main()
