#!/usr/bin/env python3
"""Response of folded channel FIRs against the chain they stand for.

Input (JSON on stdin): {"cases": [{"taps": [...] (as the preset stores them,
last tap first), "b": [b0, b1, b2], "a": [1, a1, a2], "gain_db": g,
"fraction": f}]}. The chain is the biquad, the gain and a delay of f samples
at 48 kHz; the FIR holds it behind a bulk delay of half its length.
Output: per case the largest magnitude error (dB) and phase error (degrees)
from 200 Hz to 16 kHz.
"""
import json
import sys

import numpy as np
from scipy import signal

FS = 48000.0


def main():
    cases = json.load(sys.stdin)["cases"]
    out = []
    freqs = np.linspace(200.0, 16000.0, 400)
    for case in cases:
        taps = np.array(case["taps"], dtype=float)[::-1]
        _, h_fir = signal.freqz(taps, [1.0], worN=freqs, fs=FS)
        _, h_eq = signal.freqz(case["b"], case["a"], worN=freqs, fs=FS)
        w = 2.0 * np.pi * freqs / FS
        target = h_eq * 10.0 ** (case["gain_db"] / 20.0) * np.exp(-1j * w * case["fraction"])
        folded = h_fir * np.exp(1j * w * (len(taps) // 2))
        db = np.abs(20.0 * np.log10(np.abs(folded) / np.abs(target)))
        deg = np.abs(np.angle(folded / target, deg=True))
        out.append({"max_db": float(db.max()), "max_deg": float(deg.max())})
    json.dump({"cases": out}, sys.stdout)


if __name__ == "__main__":
    main()
