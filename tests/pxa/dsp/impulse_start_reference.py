"""Reference impulse starts, for the impulse-start tests.

Reads a JSON list of half spectra {"re": [...], "im": [...], "threshold": dB}
from standard input and writes, per spectrum, {"index": i, "margin": m}: i is
the first sample of numpy.fft.irfft(spectrum) whose square exceeds the largest
square times 10^(-threshold/10) (the sample count when none does), m the
smallest relative distance of any square from that limit, so that a test can
tell a case that rounding could decide.
"""
import json
import sys

import numpy as np


def main():
    out = []
    for case in json.load(sys.stdin):
        spectrum = np.asarray(case["re"], dtype=np.float64) + 1j * np.asarray(case["im"], dtype=np.float64)
        n = 2 * (len(spectrum) - 1)
        h = np.fft.irfft(spectrum, n)
        energy = h * h
        limit = energy.max() * 10.0 ** (-float(case["threshold"]) / 10.0)
        above = np.nonzero(energy > limit)[0]
        index = int(above[0]) if len(above) else n
        margin = float(np.min(np.abs(energy - limit)) / limit) if limit > 0 else 0.0
        out.append({"index": index, "margin": margin})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
