#!/usr/bin/env python3
"""NumPy model of a beam-steering array's sound field: pistons facing +x
(no air absorption), each behind its channel's FIR filter, whose response is
the real FFT of its taps zero-padded to 2 (8193 - 1) points (numpy.fft.rfft),
read at the bin nearest to each frequency (48 kHz).

Input (JSON on stdin):
  {"radius": a, "c": speed of sound, "pistons": [[x, y, z], ...],
   "taps": [[...], ...] one list per piston (or absent: no filters),
   "points": [[x, y, z], ...], "frequencies": [...] (Hz),
   "mode": "levels" | "band", "reference": [x, y, z] (band only),
   "normalise": true (levels only: also the Maximum normalisation)}
"levels": the level (dB re 20 uPa) of every point at every frequency,
point-major; "band": per point the level over the band (trapezoidal mean of
the squared pressures over the angular frequencies) minus that at the
reference point. Output: {"values": [...], "seconds": process time of the
computation alone}.
"""
import json
import sys
import time

import numpy as np
from scipy.special import j1

FS = 48000.0
NFFT = 16384
TINY = 2.2250738585072014e-308


def pressures(omegas, a, c, pistons, fir, points):
    """Complex pressure, shape (points, frequencies)."""
    local = points[:, None, :] - pistons[None, :, :]
    r = np.sqrt(np.sum(local * local, axis=2))
    s = np.sqrt(local[:, :, 1] ** 2 + local[:, :, 2] ** 2) / r
    total = np.zeros((len(points), len(omegas)), dtype=complex)
    for i, w in enumerate(omegas):
        k = w / c
        v = k * a * s
        with np.errstate(invalid="ignore", divide="ignore"):
            d = np.where(v > 0, 2.0 * j1(v) / v, 1.0)
        h = -0.025 * w * a * a * d * np.exp(1j * (np.pi / 2 - k * r)) / r
        total[:, i] = h @ fir[:, i]
    return total


def main():
    task = json.load(sys.stdin)
    a = task["radius"]
    c = task["c"]
    pistons = np.asarray(task["pistons"], dtype=float)
    points = np.asarray(task["points"], dtype=float)
    freqs = np.asarray(task["frequencies"], dtype=float)
    t0 = time.process_time()
    omegas = 2.0 * np.pi * freqs
    if task.get("taps"):
        spectra = np.fft.rfft(np.asarray(task["taps"], dtype=float), NFFT, axis=1).astype(np.complex64)
        bins = np.rint(freqs * NFFT / FS).astype(int)
        fir = spectra[:, bins].astype(complex)
    else:
        fir = np.ones((len(pistons), len(freqs)), dtype=complex)
    if task["mode"] == "levels":
        p2 = np.abs(pressures(omegas, a, c, pistons, fir, points)) ** 2
        levels = 10.0 * np.log10(np.maximum(p2 / 4e-10, TINY))
        if task.get("normalise"):
            top2 = -np.partition(-levels, 1, axis=0)[:2, :]
            levels = levels - top2.mean(axis=0)
        values = levels.ravel()
    else:
        every = np.vstack([np.asarray(task["reference"], dtype=float)[None, :], points])
        p2 = np.abs(pressures(omegas, a, c, pistons, fir, every)) ** 2
        if len(omegas) > 1:
            mean = np.trapz(p2, omegas, axis=1) / (omegas[-1] - omegas[0])
        else:
            mean = p2[:, 0]
        levels = 10.0 * np.log10(np.maximum(mean / 4e-10, TINY))
        values = levels[1:] - levels[0]
    seconds = time.process_time() - t0
    json.dump({"values": [float(v) for v in values], "seconds": seconds}, sys.stdout)


if __name__ == "__main__":
    main()
