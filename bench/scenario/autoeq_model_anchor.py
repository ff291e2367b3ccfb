"""The auto-EQ model curve in NumPy, timed: the anchor of the model-curve
benchmark. Argument: the number of rounds. Prints {"ms_per_curve": ...}.

Same rule as the program: mean source magnitude over 750 Hz up to below
1500 Hz over the source smoothed per 1/3 octave (cumulative sums), times the
target (SciPy Butterworth sections, high-pass 100 Hz and low-pass 20 kHz of
order 4, evaluated on the 8193-point grid), capped at 20 dB.
"""
import json
import sys
import time

import numpy as np
from scipy import signal


def model_curve(source, fs):
    n = source.size
    freqs = np.arange(n) * (fs / 2.0) / (n - 1)
    mags = np.abs(source)
    mid = mags[(freqs >= 750.0) & (freqs < 1500.0)].mean()
    c = 2.0 ** (1.0 / 3.0)
    sums = np.concatenate(([0.0], np.cumsum(mags)))
    idx = np.arange(n)
    lo = np.floor(idx / c + 0.5).astype(int)
    hi = np.minimum(np.floor(idx * c + 0.5).astype(int), n - 1)
    smoothed = (sums[hi + 1] - sums[lo]) / (hi - lo + 1)
    high = signal.butter(4, 100.0, btype="high", fs=fs, output="sos")
    low = signal.butter(4, 20000.0, btype="low", fs=fs, output="sos")
    _, hh = signal.sosfreqz(high, worN=freqs, fs=fs)
    _, hl = signal.sosfreqz(low, worN=freqs, fs=fs)
    cap = 10.0 ** (20.0 / 20.0)
    with np.errstate(divide="ignore", invalid="ignore"):
        model = np.where(smoothed > 0.0, mid / smoothed * np.abs(hh * hl), cap)
    return np.minimum(model, cap)


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    fs = 48000.0
    k = np.arange(8193)
    source = (1.0 + 0.3 * np.sin(k * 0.01)).astype(np.float32).astype(float)
    model_curve(source, fs)
    start = time.perf_counter()
    for _ in range(rounds):
        model_curve(source, fs)
    elapsed = time.perf_counter() - start
    json.dump({"ms_per_curve": elapsed * 1e3 / rounds}, sys.stdout)


if __name__ == "__main__":
    main()
