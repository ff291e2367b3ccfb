"""Reference responses for the designer curve tests.

Reads a JSON list of cases from standard input:
  {"kind": "sos", "sos": [[b0, b1, b2, a0, a1, a2], ...], "fs": Hz, "freqs": [Hz, ...]}
      the cascade's response from scipy.signal.sosfreqz;
  {"kind": "fir", "taps": [h0, h1, ...], "fs": Hz, "delay": seconds, "freqs": [Hz, ...]}
      the taps' response from numpy.fft (zero-padded to 65536 points, linearly
      interpolated between its bins) times the pure delay exp(-j 2 pi f delay),
      and the taps' energy centre sum(i h_i^2) / sum(h_i^2).
Writes one entry per case: {"response": [[re, im], ...], "centre": c (fir only)}.
"""
import json
import sys

import numpy as np
from scipy import signal


def sos_case(case):
    freqs = np.asarray(case["freqs"], dtype=float)
    _, h = signal.sosfreqz(np.asarray(case["sos"], dtype=float), worN=freqs, fs=case["fs"])
    return {"response": [[float(v.real), float(v.imag)] for v in h]}


def fir_case(case):
    taps = np.asarray(case["taps"], dtype=float)
    fs = case["fs"]
    freqs = np.asarray(case["freqs"], dtype=float)
    n = 65536
    spectrum = np.fft.rfft(taps, n)
    bins = freqs / (fs / n)
    h = np.interp(bins, np.arange(len(spectrum)), spectrum.real) + 1j * np.interp(
        bins, np.arange(len(spectrum)), spectrum.imag)
    h = h * np.exp(-2j * np.pi * freqs * case["delay"])
    energy = taps ** 2
    centre = float(np.sum(np.arange(len(taps)) * energy) / np.sum(energy))
    return {"response": [[float(v.real), float(v.imag)] for v in h], "centre": centre}


def main():
    cases = json.load(sys.stdin)
    out = [sos_case(c) if c["kind"] == "sos" else fir_case(c) for c in cases]
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
