"""NumPy model of the beam-steering array benchmark: the complex transfer of
the same pistons (all facing +x, no air absorption) to the same points, one
frequency at a time as the program computes it, timed in process CPU time.

Reads JSON from standard input:
  {"radius": a, "c": speed of sound, "frequencies": [...],
   "pistons": [[x, y, z], ...], "points": [[x, y, z], ...], "check": n}
and writes {"ns": ns per piston, frequency and point,
"check": [[re, im], ...] the transfer of the first n points to every piston at
the first frequency, points first}.
Per piston, frequency and point: r and the sine of the angle to the axis, the
directivity 2 J1(v) / v (scipy.special.j1) with v = k a s and the spherical
wave -0.025 omega a^2 d e^{j (pi/2 - k r)} / r.
"""
import json
import sys
import time

import numpy as np
from scipy.special import j1


def transfer(omega, a, c, r, s):
    k = omega / c
    v = k * a * s
    with np.errstate(invalid="ignore", divide="ignore"):
        d = np.where(v > 0, 2.0 * j1(v) / v, 1.0)
    u = -0.025 * omega * a * a * d
    return u * np.exp(1j * (np.pi / 2 - k * r)) / r


def main():
    task = json.load(sys.stdin)
    a = task["radius"]
    c = task["c"]
    pistons = np.asarray(task["pistons"], dtype=float)
    points = np.asarray(task["points"], dtype=float)
    freqs = np.asarray(task["frequencies"], dtype=float)
    t0 = time.process_time()
    local = points[:, None, :] - pistons[None, :, :]
    r = np.sqrt(np.sum(local * local, axis=2))
    s = np.sqrt(local[:, :, 1] ** 2 + local[:, :, 2] ** 2) / r
    first = None
    for f in freqs:
        h = transfer(2.0 * np.pi * f, a, c, r, s)
        if first is None:
            first = h
    t = time.process_time() - t0
    n = task["check"]
    check = [[float(z.real), float(z.imag)] for z in first[:n, :].ravel()]
    ns = t * 1e9 / (len(freqs) * len(points) * len(pistons))
    json.dump({"ns": ns, "check": check}, sys.stdout)


if __name__ == "__main__":
    main()
