"""Reference values for the scenario geometry tests.

Reads one JSON object from standard input: {"task": name, ...} and writes the
task's result as JSON to standard output. Tasks:

  outlines: {"systems": [{"category", "upward", "components": [{"ground",
            "move", "rotate", "turned", "mount", "pivot"}], "elements": [{"pos",
            "dir", "pose": {"ground", "rotate", "turned"}}]}]}
      the placements of each system's components as [{"pos": [x, y, z],
      "matrix": 3 x 3}], the matrix R = Rx Ry Rz built with
      Rotation.from_euler("XYZ", [about x, about y, about z]) (intrinsic axes,
      the same product as extrinsic z, y, x); offsets turned with rotations
      about y: a chain's running offset grows by the pivot offset turned by
      Ry(-A), an upward component sits at (P.x, P.y, -P.z) - Ry(A) ground, a
      cluster element at Ry(tilt) (position - ground).
  polylines: {"cases": [{"poly": [[x, y], ...], "point": [x, y], "line":
            [[x1, y1], [x2, y2]]}]}
      with Shapely: the distance from the point to the polyline, and the
      points where the line segment meets the polyline, ordered along the line.
"""
import json
import math
import sys

import numpy as np
from scipy.spatial.transform import Rotation
from shapely.geometry import LineString, Point


def turn_y(angle, v):
    return Rotation.from_euler("y", angle).apply(np.asarray(v, dtype=float))


def placement(about_x, about_y, about_z, pos):
    m = Rotation.from_euler("XYZ", [about_x, about_y, about_z]).as_matrix()
    return {"pos": [float(c) for c in pos], "matrix": m.tolist()}


def chain(system):
    out = []
    a = 0.0
    p = np.zeros(3)
    comps = system["components"]
    for i, c in enumerate(comps):
        a -= math.radians(c["mount"])
        rx, ry, rz = (math.radians(c["rotate"][2]), math.radians(c["rotate"][1]), math.radians(c["rotate"][0]))
        if system["upward"]:
            at = np.array([p[0], p[1], -p[2]]) - turn_y(a, c["ground"])
            about_y = ry - a
            about_x = rx + (math.pi if c["turned"] else 0.0)
        else:
            at = p.copy()
            about_y = ry + a
            about_x = rx
        out.append(placement(about_x, about_y, rz, at + np.asarray(c["move"], dtype=float)))
        if i + 1 < len(comps):
            p = p + turn_y(-a, c["pivot"])
    return out


def cluster(system):
    out = []
    tilt = math.radians(system["components"][0]["mount"]) if system["components"] else 0.0
    for e in system["elements"]:
        g = e["pose"]
        at = turn_y(tilt, np.asarray(e["pos"], dtype=float) - np.asarray(g["ground"], dtype=float))
        about_y = math.radians(g["rotate"][1] + e["dir"][1]) + (tilt if g["turned"] else -tilt)
        about_z = math.radians(g["rotate"][0] + e["dir"][0])
        about_x = math.radians(g["rotate"][2] + e["dir"][2]) + (math.pi if g["turned"] else 0.0)
        out.append(placement(about_x, about_y, about_z, at))
    return out


def single(system):
    c = system["components"][0]
    m = math.radians(c["mount"])
    about_y = math.radians(c["rotate"][1]) + (m if c["turned"] else -m)
    about_x = math.radians(c["rotate"][2]) + (math.pi if c["turned"] else 0.0)
    return [placement(about_x, about_y, math.radians(c["rotate"][0]), -np.asarray(c["ground"], dtype=float))]


def outlines(task):
    result = []
    for s in task["systems"]:
        cat = s["category"]
        if cat in (0, 3):
            result.append(chain(s))
        elif cat in (1, 4):
            result.append(cluster(s))
        elif cat == 2:
            result.append(single(s))
        else:
            result.append([])
    return result


def points_of(geometry):
    if geometry.is_empty:
        return []
    if geometry.geom_type == "Point":
        return [geometry]
    if hasattr(geometry, "geoms"):
        pts = []
        for g in geometry.geoms:
            pts.extend(points_of(g))
        return pts
    raise ValueError("unexpected intersection " + geometry.geom_type)


def polylines(task):
    result = []
    for c in task["cases"]:
        poly = LineString(c["poly"])
        line = LineString(c["line"])
        hits = sorted(points_of(line.intersection(poly)), key=lambda q: line.project(q))
        result.append({"distance": poly.distance(Point(c["point"])),
                       "hits": [[q.x, q.y] for q in hits]})
    return result


def main():
    task = json.load(sys.stdin)
    tasks = {"outlines": outlines, "polylines": polylines}
    json.dump(tasks[task["task"]](task), sys.stdout)


if __name__ == "__main__":
    main()
