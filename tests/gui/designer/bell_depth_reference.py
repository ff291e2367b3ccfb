"""Depth of narrow bell filters, for the EQ editor's plot test.

Reads a JSON list of cases from standard input, each
  {"f0": Hz, "gain": dB, "q": quality, "fs": Hz}
and writes a JSON list with the lowest level in dB of each bell's magnitude
response, sampled with scipy.signal.freqz on a dense grid over its band
(f0 / 2 .. 2 f0, with 200001 points within f0 +- 4 f0 / Q). The bell is the
audio-EQ-cookbook peaking filter (bilinear transform, prewarped at f0), whose
gain at f0 is exactly the bell's gain whatever its bandwidth.
"""
import json
import sys

import numpy as np
from scipy import signal


def depth(case):
    f0, gain, q, fs = case["f0"], case["gain"], case["q"], case["fs"]
    a = 10.0 ** (gain / 40.0)
    w0 = 2.0 * np.pi * f0 / fs
    alpha = np.sin(w0) / (2.0 * q)
    b = [1.0 + alpha * a, -2.0 * np.cos(w0), 1.0 - alpha * a]
    den = [1.0 + alpha / a, -2.0 * np.cos(w0), 1.0 - alpha / a]
    span = 4.0 * f0 / q
    freqs = np.concatenate([np.linspace(f0 / 2.0, 2.0 * f0, 20001),
                            np.linspace(max(f0 - span, 1.0), f0 + span, 200001)])
    _, h = signal.freqz(b, den, worN=freqs, fs=fs)
    return float(20.0 * np.log10(np.min(np.abs(h))))


def main():
    cases = json.load(sys.stdin)
    json.dump([depth(c) for c in cases], sys.stdout)


if __name__ == "__main__":
    main()
