#!/usr/bin/python3
"""Reference model of the beam-steering score, written from the formulas.

Reads JSON on stdin: the transfer matrices of the sound and silence samples
(real and imaginary parts, one row per point, one column per steered
channel), the parameter vector, the settings, the channel coordinates, the
frequency, the two reference levels, the sound targets and the silence
weights; and optionally "legendre": {"orders": [...], "xis": [...]}.
Prints JSON: loudness, uniformity, silence, total, penalty and, when asked,
"basis" (one row per order: P_k(xi) / lambda_k with scipy's eval_legendre).
"""
import json
import sys

import numpy as np
from scipy.special import comb, eval_legendre

TINY = 2.2250738585072014e-308


def lam(k):
    return round(comb(2 * k, k, exact=True)) / 2.0 ** k


def layout(p):
    block = p["order"] + (2 if p["allowGauss"] else 0)
    return block, p["nBeams"] * block + (2 if p["relPhase"] else 1) * (p["nBeams"] - 1)


def amplitudes(x, p):
    b_count = p["nBeams"]
    block, _ = layout(p)
    a = np.zeros(b_count)
    phi = np.zeros(b_count)
    step = 2 if p["relPhase"] else 1
    for b in range(1, b_count):
        i = b_count * block + step * (b - 1)
        a[b] = (x[i] + 1.0) / 2.0
        if p["relPhase"]:
            phi[b] = x[i + 1]
    a[0] = np.sqrt(max(0.0, 1.0 - np.sum(a[1:] ** 2)))
    return a, phi


def channel_weights(x, p, xi, f):
    block, _ = layout(p)
    a, phi = amplitudes(x, p)
    xi = np.asarray(xi)
    w = np.zeros(len(xi), dtype=complex)
    omega = 2 * np.pi * f
    for b in range(p["nBeams"]):
        c = x[b * block: b * block + p["order"]]
        delay = 0.003 * sum(c[k - 1] * eval_legendre(k, xi) / lam(k) for k in range(1, p["order"] + 1))
        gain = a[b] * np.ones(len(xi))
        if p["allowGauss"] or p["fixedGauss"]:
            if p["fixedGauss"]:
                m, s = 0.0, -1.0
            else:
                m, s = x[b * block + p["order"]], x[b * block + p["order"] + 1]
            gain = gain * np.exp(-np.exp(s) * (xi - m) ** 2)
        w += gain * np.exp(1j * (phi[b] - omega * delay))
    return w


def penalty(x, p):
    block, _ = layout(p)
    a, _ = amplitudes(x, p)
    total = 0.0
    for b in range(p["nBeams"]):
        s = 0
        for k in range(1, p["order"] + 1):
            s = int(s + lam(k) * abs(x[b * block + k - 1]))
        total += 0.01 * float(s) ** 10
        if p["allowGauss"]:
            if p["fixedGauss"]:
                g = -1.0
            else:
                total += 0.01 * x[b * block + p["order"]] ** 10
                g = x[b * block + p["order"] + 1]
            total += 0.01 * (0.2 * g) ** 10
        total += a[b] ** 10
    return total


def main():
    d = json.load(sys.stdin)
    out = {}
    if "legendre" in d:
        xis = np.asarray(d["legendre"]["xis"])
        out["basis"] = [list(eval_legendre(k, xis) / lam(k)) for k in d["legendre"]["orders"]]
    if "x" in d:
        p = d["params"]
        x = np.asarray(d["x"])
        f = d["frequency"]
        w = channel_weights(x, p, d["xi"], f)
        hs = np.asarray(d["soundRe"]) + 1j * np.asarray(d["soundIm"])
        power = np.abs(hs @ w) ** 2
        loudness = d["lref"] - 10 * np.log10(np.mean(power) + TINY)
        levels = 10 * np.log10(power + TINY)
        dev = levels - np.mean(levels) - np.asarray(d["targets"])
        uniformity = np.sum(dev ** 2) / len(dev)
        silence = 0.0
        if d["silenceRe"]:
            hq = np.asarray(d["silenceRe"]) + 1j * np.asarray(d["silenceIm"])
            q = np.abs(hq @ w) ** 2
            s = 10 * np.log10(np.sum(np.asarray(d["weights"]) * q) / len(q) + TINY) - d["lsil"]
            silence = (s / (abs(s) + 1) * 0.25 + 0.75) * s
        factor = f / (f + 100.0) if p["rolloffUniformity"] else 1.0
        out.update(loudness=loudness, uniformity=uniformity, silence=silence,
                   total=uniformity * factor + loudness * p["volumeWeighting"] + silence * p["silenceWeighting"],
                   penalty=penalty(x, p))
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
