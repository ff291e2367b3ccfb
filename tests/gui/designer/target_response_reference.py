"""Reference gains of crossover targets, for the target-response plot tests.

Reads a JSON object from standard input:
  {"fs": Hz, "freqs": [Hz, ...],
   "channels": [[{"type": "low" | "high", "order": n, "fc": Hz}, ...], ...]}
where every section is a Linkwitz-Riley filter of the given even order, and
writes a JSON list with one entry per channel: the gain in dB of the product of
its sections at each frequency. A Linkwitz-Riley filter of order n is the
digital Butterworth filter of order n / 2 (bilinear transform prewarped at fc)
squared, evaluated with scipy.signal.sosfreqz.
"""
import json
import sys

import numpy as np
from scipy import signal


def channel_gain(sections, freqs, fs):
    h = np.ones(len(freqs), dtype=complex)
    for section in sections:
        sos = signal.butter(section["order"] // 2, section["fc"], btype=section["type"], fs=fs, output="sos")
        _, part = signal.sosfreqz(sos, worN=freqs, fs=fs)
        h *= part ** 2
    return [float(v) for v in 20.0 * np.log10(np.abs(h))]


def main():
    case = json.load(sys.stdin)
    freqs = np.asarray(case["freqs"], dtype=float)
    json.dump([channel_gain(c, freqs, case["fs"]) for c in case["channels"]], sys.stdout)


if __name__ == "__main__":
    main()
