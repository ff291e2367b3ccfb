#!/usr/bin/env python3
"""Sample points of audience areas, written independently with NumPy from the
rules of the five shapes (rows of points over the surface, heights from the
surface's slope). Reads JSON from standard input:

  {"density": 2.0, "areas": [{"shape": 1, "px": .., "py": .., "z0": .., "phi": ..,
                              "a": .., "b": .., "rise": .., "c": ..}, ...],
   "mode": "points" | "time", "repeats": 5}

"points" prints one list [x0, y0, z0, x1, ...] per area; "time" computes all
areas' points "repeats" times and prints {"us": CPU microseconds per pass,
"count": points per pass}. Shapes: 1 rectangle, 2 trapezium, 3 right
trapezium, 4 circular sector, 5 annular sector.
"""
import json
import sys
import time

import numpy as np

DEG = 0.017453292519943295


def lround(x):
    # C's lround: halves away from zero (the values here are not negative).
    return int(np.floor(x + 0.5))


def rows_by_count(counts):
    """Row index and position within the row of every point of rows with the
    given (non-negative) point counts."""
    counts = np.maximum(counts, 0)
    total = int(counts.sum())
    row = np.repeat(np.arange(len(counts)), counts)
    starts = np.cumsum(counts) - counts
    index = np.arange(total) - np.repeat(starts, counts)
    return row, index


def front_line_height(area, x, y, depth):
    d = np.float32(np.cos(area["phi"] * DEG)), np.float32(np.sin(area["phi"] * DEG))
    dx = (x - area["px"]).astype(np.float32)
    dy = (y - area["py"]).astype(np.float32)
    dist = np.abs(dx * d[0] + dy * d[1])
    return area["z0"] + dist.astype(np.float64) * area["rise"] / depth


def radial_distance(area, x, y):
    dx = (x - area["px"]).astype(np.float32)
    dy = (y - area["py"]).astype(np.float32)
    return np.sqrt(dx * dx + dy * dy).astype(np.float64)


def samples(area, density):
    shape = area["shape"]
    px, py, phi = area["px"], area["py"], area["phi"]
    a, b, rise, c = area["a"], area["b"], area["rise"], area["c"]
    d = np.array([np.cos(phi * DEG), np.sin(phi * DEG)])
    n = np.array([-np.sin(phi * DEG), np.cos(phi * DEG)])
    p = np.array([px, py])
    if shape == 1:
        lt = np.sqrt(rise * rise + a * a)
        k1 = lround(b * density) + 3
        k2 = lround(lt * density) + 3
        fi = (np.arange(k1) + 0.5) / k1
        fj = (np.arange(k2) + 0.5) / k2
        start = p + (b / 2) * n
        xy = (start[None, None, :] + fi[:, None, None] * (-b * n)[None, None, :]
              + fj[None, :, None] * (a * d)[None, None, :]).reshape(-1, 2)
        z = front_line_height(area, xy[:, 0], xy[:, 1], a)
    elif shape in (2, 3):
        lt = np.sqrt(rise * rise + a * a)
        rows = lround(lt * density) + 3
        t = (np.arange(rows) + 0.5) / rows
        if shape == 2:
            o = ((1 - t) * b + t * c) / 2
            start, width = -o, 2 * o
            k = np.ceil(width * density).astype(np.int64)
        else:
            m = (b + c) / 4
            side = (1 - t) * (b - m) + t * (c - m)
            start, width = -side, side + m
            k = np.floor(width * density + 0.5).astype(np.int64)
        row, index = rows_by_count(k)
        f = (index + 0.5) / k[row]
        off = start[row] + f * width[row]
        axis = t[row] * a
        xy = p[None, :] + axis[:, None] * d[None, :] + off[:, None] * n[None, :]
        z = front_line_height(area, xy[:, 0], xy[:, 1], a)
    else:
        inner = 0.0 if shape == 4 else a
        depth = a if shape == 4 else c - a
        lt = np.sqrt(rise * rise + depth * depth)
        rings = lround(lt * density) + 3
        rho = inner + (np.arange(rings) + 0.5) * depth / rings
        k = np.ceil(rho * b * DEG * density).astype(np.int64)
        row, index = rows_by_count(k)
        psi = (phi + b / 2 - ((index + 0.5) / k[row]) * b) * DEG
        r = rho[row]
        xy = np.stack([px + r * np.cos(psi), py + r * np.sin(psi)], axis=1)
        dist = radial_distance(area, xy[:, 0], xy[:, 1])
        z = area["z0"] + (dist - inner) * rise / depth
    return np.column_stack([xy.astype(np.float32), z.astype(np.float32)])


def main():
    request = json.load(sys.stdin)
    density = request["density"]
    areas = request["areas"]
    if request.get("mode", "points") == "time":
        repeats = int(request.get("repeats", 5))
        count = 0
        begin = time.process_time()
        for _ in range(repeats):
            count = sum(len(samples(area, density)) for area in areas)
        used = time.process_time() - begin
        json.dump({"us": used / repeats * 1e6, "count": count}, sys.stdout)
        return
    json.dump([samples(area, density).astype(np.float64).ravel().tolist() for area in areas], sys.stdout)


if __name__ == "__main__":
    main()
