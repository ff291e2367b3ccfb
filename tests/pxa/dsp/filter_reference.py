"""Reference responses of analog-prototype crossover filters, for the DSP tests.

Reads a JSON list of cases from standard input, each
  {"kind": "butterworth" | "linkwitz-riley" | "bessel", "order": n,
   "type": "low" | "high", "fc": Hz, "fs": Hz, "freqs": [Hz, ...]}
and writes a JSON list with one entry per case: the complex response at each
frequency as [re, im] pairs. The digital filters come from scipy.signal
(bilinear transform prewarped at fc); a Linkwitz-Riley filter of order n is the
Butterworth filter of order n / 2 squared; the Bessel filter is normalised to
-3 dB at fc.
"""
import json
import sys

import numpy as np
from scipy import signal


def response(case):
    kind, order, btype = case["kind"], case["order"], case["type"]
    fc, fs = case["fc"], case["fs"]
    freqs = np.asarray(case["freqs"], dtype=float)
    if kind == "butterworth":
        sos = signal.butter(order, fc, btype=btype, fs=fs, output="sos")
        power = 1
    elif kind == "linkwitz-riley":
        sos = signal.butter(order // 2, fc, btype=btype, fs=fs, output="sos")
        power = 2
    elif kind == "bessel":
        sos = signal.bessel(order, fc, btype=btype, fs=fs, norm="mag", output="sos")
        power = 1
    else:
        raise ValueError("unknown kind " + kind)
    _, h = signal.sosfreqz(sos, worN=freqs, fs=fs)
    h = h ** power
    return [[float(v.real), float(v.imag)] for v in h]


def main():
    cases = json.load(sys.stdin)
    json.dump([response(c) for c in cases], sys.stdout)


if __name__ == "__main__":
    main()
