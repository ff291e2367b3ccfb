"""Reference responses of speaker-definition filter objects, for the filter tests.

Reads {"fs": Hz, "points": n, "filters": [filter object, ...]} from standard
input, the filter objects written as in a speaker definition ("strategy"
"gain_delay", "iir", "eq" or "serial"), and writes one [[re...], [im...]] pair
per filter: its response at the n points k * fs / (2 (n - 1)).

IIR crossovers are scipy.signal analog prototypes (critically damped, Bessel
normalised to -3 dB, Butterworth, Linkwitz-Riley as a squared Butterworth)
scaled to the corner frequency prewarped for the bilinear transform. EQ biquads
are the analog second- or first-order sections of each band type over s / wa,
wa = 2 fs tan(pi f / fs), turned digital by scipy.signal.bilinear.
"""
import json
import math
import sys

import numpy as np
from scipy import signal

NAMES = ["critical", "bessel", "butterworth", "linkwitz-riley"]
FIRST_ORDER = {0, 2, 5, 7, 9}


def iir(f, freqs, fs):
    n, fc = f["order"], f["freq"]
    kind = NAMES.index(f["char"])
    if kind == 0:
        c = math.sqrt(2.0 ** (1.0 / n) - 1.0)
        z, p, k = np.array([]), np.full(n, -1.0 / c), (1.0 / c) ** n
    elif kind == 1:
        z, p, k = signal.besselap(n, norm="mag")
    elif kind == 2:
        z, p, k = signal.buttap(n)
    else:
        z, p, k = signal.buttap(n // 2)
        z, p, k = np.concatenate([z, z]), np.concatenate([p, p]), k * k
    wa = 2.0 * fs * math.tan(math.pi * fc / fs)
    if f["type"] == 1:
        z, p, k = signal.lp2hp_zpk(z, p, k, wo=wa)
    else:
        z, p, k = signal.lp2lp_zpk(z, p, k, wo=wa)
    z, p, k = signal.bilinear_zpk(z, p, k, fs)
    _, h = signal.freqz_zpk(z, p, k, worN=freqs, fs=fs)
    return h


def eq(f, freqs, fs):
    t, freq, g, q = f["type"], f["freq"], f["gain"], f["q"]
    w = math.pi * freq / fs
    v = 10.0 ** (abs(g) / 20.0)
    protos = {
        0: ([0, 0, 1], [0, 1, 1]),
        1: ([0, 0, 1], [1, 1 / q, 1]),
        2: ([0, 1, 0], [0, 1, 1]),
        3: ([1, 0, 0], [1, 1 / q, 1]),
        4: ([1, v / (q * math.cos(w)), 1], [1, 1 / (q * math.cos(w)), 1]),
        5: ([0, 1, v], [0, 1, 1]),
        6: ([1, math.sqrt(v) / q, v], [1, 1 / q, 1]),
        7: ([0, v, 1], [0, 1, 1]),
        8: ([v, math.sqrt(v) / q, 1], [1, 1 / q, 1]),
        9: ([0, -1, 1], [0, 1, 1]),
        10: ([1, -1 / q, 1], [1, 1 / q, 1]),
    }
    num, den = protos[t]
    if 4 <= t <= 8 and g < 0:
        num, den = den, num
    wa = 2.0 * fs * math.tan(w)
    scale = np.array([1.0 / wa ** 2, 1.0 / wa, 1.0])
    b, a = np.array(num) * scale, np.array(den) * scale
    if t in FIRST_ORDER:
        b, a = b[1:], a[1:]
    bz, az = signal.bilinear(b, a, fs)
    _, h = signal.freqz(bz, az, worN=freqs, fs=fs)
    return h


def response(f, freqs, fs):
    s = f["strategy"]
    if s == "gain_delay":
        phase = math.pi if f.get("phase_invert", False) else 0.0
        return 10.0 ** (f["gain_db"] / 20.0) * np.exp(1j * (phase - 2 * np.pi * freqs * f["delay_ms"] / 1000.0))
    if s == "iir":
        return iir(f, freqs, fs)
    if s == "eq":
        return eq(f, freqs, fs)
    if s == "serial":
        h = np.ones(len(freqs), dtype=complex)
        for m in f["filters"]:
            h = h * response(m, freqs, fs)
        return h
    raise ValueError("unknown strategy " + s)


def main():
    data = json.load(sys.stdin)
    fs, n = data["fs"], data["points"]
    freqs = np.arange(n) * fs / (2.0 * (n - 1))
    out = []
    for f in data["filters"]:
        h = response(f, freqs, fs)
        out.append([[float(x) for x in h.real], [float(x) for x in h.imag]])
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
