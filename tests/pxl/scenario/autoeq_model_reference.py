"""Reference model curve of an auto-EQ, for the scenario tests.

Reads one JSON object from standard input:
  {"source": [magnitude per grid point], "fs": Hz, "lowFreq": Hz, "lowOrder": n,
   "highFreq": Hz, "highOrder": n, "smoothing": b, "maxBoostDb": dB}
and writes the model curve as a JSON list: the mean source magnitude over
750 Hz up to below 1500 Hz, divided by the source smoothed over 1/b octave
(plain mean over the points round(i / 2^(1/b)) .. round(i * 2^(1/b))), times
the magnitude of the target (Butterworth high-pass times Butterworth
low-pass, digital sections from scipy.signal at fs), capped at the maximum
boost. The grid has the points 0 .. fs/2.
"""
import json
import sys

import numpy as np
from scipy import signal


def main():
    case = json.load(sys.stdin)
    source = np.abs(np.asarray(case["source"], dtype=float))
    n = source.size
    fs = float(case["fs"])
    freqs = np.arange(n) * (fs / 2.0) / (n - 1)
    band = (freqs >= 750.0) & (freqs < 1500.0)
    mid = source[band].mean()

    c = 2.0 ** (1.0 / float(case["smoothing"]))
    sums = np.concatenate(([0.0], np.cumsum(source)))
    idx = np.arange(n)
    lo = np.floor(idx / c + 0.5).astype(int)
    hi = np.minimum(np.floor(idx * c + 0.5).astype(int), n - 1)
    smoothed = (sums[hi + 1] - sums[lo]) / (hi - lo + 1)

    high = signal.butter(case["lowOrder"], case["lowFreq"], btype="high", fs=fs, output="sos")
    low = signal.butter(case["highOrder"], case["highFreq"], btype="low", fs=fs, output="sos")
    _, hh = signal.sosfreqz(high, worN=freqs, fs=fs)
    _, hl = signal.sosfreqz(low, worN=freqs, fs=fs)
    target = np.abs(hh * hl)

    cap = 10.0 ** (float(case["maxBoostDb"]) / 20.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        model = np.where(smoothed > 0.0, mid / smoothed * target, cap if mid > 0 else 0.0)
    model = np.minimum(model, cap)
    json.dump([float(v) for v in model], sys.stdout)


if __name__ == "__main__":
    main()
