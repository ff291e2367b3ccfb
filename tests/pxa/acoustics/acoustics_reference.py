"""Reference values for the acoustic-model tests, computed with NumPy and SciPy.

Reads one JSON object from standard input: {"task": name, ...} and writes the
task's result as JSON to standard output. Tasks:

  placement: {"cases": [{"theta", "phi", "psi", "mirrored", "dirs": [[x, y, z], ...]}]}
      local coordinates of each parent direction, M R d with
      R = Rotation.from_euler("zyx", [phi, theta, psi]) (rotations about the fixed
      axes z, then y, then x) and M negating z when mirrored.
  piston: {"cases": [{"ka", "angle"}]}
      the piston directivity 2 J1(v) / v with v = ka sin(angle), scipy.special.j1.
  floater-hormann: {"x": [...], "y": [...], "at": [...]}
      the barycentric rational interpolant of Floater and Hormann (2007) with
      d = 3 at each point of "at": weights
      w_k = sum over i in J_k of (-1)^i prod_{j=i, j!=k}^{i+d} 1 / (x_k - x_j),
      J_k = {i : max(0, k - d) <= i <= min(k, n - d)}.
  air: {"cases": [{"t", "h", "f", "d"}]}
      the air model transcribed from its formulas: speed of sound and the
      amplitude factor over distance d at frequency f (Hz).
  balloon: {"rows", "polars", "points", "magnitudes": [...] (row, polar, point),
            "azimuthStep", "polarStep", "angularStep", "range": [start, end],
            "queries": [[omega, theta, phi], ...]}
      magnitudes of a balloon at each query: the azimuth folded onto the
      measured range by mirror symmetry, then
      scipy.interpolate.RegularGridInterpolator (linear) over the row, polar
      and frequency indices, each coordinate clipped to its axis.
  measured-member: {"matrix": 3 x 3, "offset": [x, y, z], "range": [start, end],
                    "polarStep", "azimuthStep", "polars", "rows", "n",
                    "magnitudes": [...], "phases": [...] (node (polar, row) at
                    frequency k at (polar + polars row) n + k), "omegaOverC": [...],
                    "rates": [...] or null, "factors": [[re, im], ...], "points": [[x, y, z], ...]}
      a measured member's waves at each point and frequency, [re, im] per
      point, frequency after frequency: the point in the member's frame
      (matrix p + offset), its distance r, polar angle arctan2(sqrt(y^2 + z^2), x)
      and azimuth arctan2(z, y) folded onto the measured range; the nodes'
      values interpolated bilinearly over (polar angle / polarStep, azimuth /
      azimuthStep), each clipped to its axis; then factor magnitude e^(-rate r) / r
      e^(j (phase - omegaOverC r)); zero closer than 1 mm.
"""
import json
import sys

import numpy as np
from scipy.spatial.transform import Rotation
from scipy.special import j1


def placement(task):
    out = []
    for c in task["cases"]:
        rot = Rotation.from_euler("zyx", [c["phi"], c["theta"], c["psi"]])
        local = rot.apply(np.asarray(c["dirs"], dtype=float))
        if c["mirrored"]:
            local[:, 2] = -local[:, 2]
        out.append(local.tolist())
    return out


def piston(task):
    out = []
    for c in task["cases"]:
        v = c["ka"] * np.sin(c["angle"])
        v = abs(v)
        out.append(1.0 if v == 0.0 else float(2.0 * j1(v) / v))
    return out


def air_model(t, h_rel, f, d):
    speed = 331.3 * np.sqrt(1.0 + t / 273.15)
    tk = t + 273.15
    r = tk / 293.15
    h = h_rel * 0.61078 * np.exp(17.27 * t / (t + 237.3)) / 101.325
    fr_o = 24.0 + 40400.0 * h * (h + 0.02) / (h + 0.391)
    fr_n = (9.0 + 280.0 * h * np.exp(-4.17 * (r ** (-1.0 / 3.0) - 1.0))) / np.sqrt(r)
    classical = 1.84e-11 * np.sqrt(r)
    oxygen = 0.01275 * np.exp(-2239.1 / tk)
    nitrogen = 0.1068 * np.exp(-3352.0 / tk)
    tfac = r * r * np.sqrt(r)
    ff = f * f
    alpha = (oxygen / (ff / fr_o + fr_o) + nitrogen / (ff / fr_n + fr_n)) / tfac + classical
    db = 8.686 * ff * alpha * d
    return float(speed), float(10.0 ** (-db / 20.0))


def air(task):
    return [list(air_model(c["t"], c["h"], c["f"], c["d"])) for c in task["cases"]]


def floater_hormann(task):
    x = np.asarray(task["x"], dtype=float)
    y = np.asarray(task["y"], dtype=float)
    d = 3
    n = len(x) - 1
    w = np.zeros(len(x))
    for k in range(n + 1):
        for i in range(max(0, k - d), min(k, n - d) + 1):
            prod = 1.0
            for j in range(i, i + d + 1):
                if j != k:
                    prod /= x[k] - x[j]
            w[k] += (-1.0) ** i * prod
    out = []
    for t in task["at"]:
        hit = np.nonzero(x == t)[0]
        if hit.size:
            out.append(float(y[hit[0]]))
            continue
        c = w / (t - x)
        out.append(float(np.sum(c * y) / np.sum(c)))
    return out


def fold_azimuth(phi, start, end):
    if (start, end) == (0, 90):
        f = abs(phi)
        return np.pi - f if f > np.pi / 2 else f
    if (start, end) == (-90, 90):
        if phi < -np.pi / 2:
            return -np.pi / 2 - phi
        if phi > np.pi / 2:
            return 3 * np.pi / 2 - phi
        return phi + np.pi / 2
    return phi + 2 * np.pi if phi < 0 else phi


def balloon(task):
    from scipy.interpolate import RegularGridInterpolator
    rows, polars, points = task["rows"], task["polars"], task["points"]
    grid = np.array(task["magnitudes"], dtype=np.float64).reshape(rows, polars, points)
    interp = RegularGridInterpolator((np.arange(rows), np.arange(polars), np.arange(points)), grid)
    out = []
    for omega, theta, phi in task["queries"]:
        start, end = task["range"]
        coords = [fold_azimuth(phi, start, end) / task["azimuthStep"], theta / task["polarStep"],
                  omega / task["angularStep"]]
        limits = [rows - 1, polars - 1, points - 1]
        coords = [min(max(c, 0.0), l) for c, l in zip(coords, limits)]
        out.append(float(interp(coords)[0]))
    return out


def measured_member(task):
    m = np.asarray(task["matrix"], dtype=float)
    offset = np.asarray(task["offset"], dtype=float)
    polars, rows, n = task["polars"], task["rows"], task["n"]
    mags = np.asarray(task["magnitudes"], dtype=float).reshape(rows, polars, n)
    phases = np.asarray(task["phases"], dtype=float).reshape(rows, polars, n)
    start, end = task["range"]
    omega_over_c = np.asarray(task["omegaOverC"], dtype=float)
    rates = np.zeros(n) if task["rates"] is None else np.asarray(task["rates"], dtype=float)
    factors = np.array([complex(re, im) for re, im in task["factors"]])

    def interpolate(grid, a, p):
        # a: row coordinate, p: polar coordinate, both clipped to the grid.
        a = min(max(a, 0.0), rows - 1.0)
        p = min(max(p, 0.0), polars - 1.0)
        r0, p0 = min(int(np.floor(a)), rows - 2), min(int(np.floor(p)), polars - 2)
        ta, tp = a - r0, p - p0
        return ((1 - ta) * ((1 - tp) * grid[r0, p0] + tp * grid[r0, p0 + 1])
                + ta * ((1 - tp) * grid[r0 + 1, p0] + tp * grid[r0 + 1, p0 + 1]))

    out = []
    for point in task["points"]:
        local = m @ np.asarray(point, dtype=float) + offset
        r = float(np.linalg.norm(local))
        if r < 0.001:
            out.append([[0.0, 0.0]] * n)
            continue
        theta = float(np.arctan2(np.hypot(local[1], local[2]), local[0]))
        phi = fold_azimuth(float(np.arctan2(local[2], local[1])), start, end)
        a, p = phi / task["azimuthStep"], theta / task["polarStep"]
        magnitude, phase = interpolate(mags, a, p), interpolate(phases, a, p)
        waves = factors * magnitude * np.exp(-rates * r) / r * np.exp(1j * (phase - omega_over_c * r))
        out.append([[float(w.real), float(w.imag)] for w in waves])
    return out


def main():
    task = json.load(sys.stdin)
    result = {"placement": placement, "piston": piston, "air": air, "floater-hormann": floater_hormann,
              "balloon": balloon, "measured-member": measured_member}[task["task"]](task)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
