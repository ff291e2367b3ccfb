"""Measurements of a 2-way box and the response its crossover FIRs should sum to.

Reads one JSON object from standard input:
  {"fs": measurement sample rate in Hz, "points": grid points from 0 Hz to fs / 2,
   "ways": [{"spl": dB SPL of the pass band, "highpass": [Hz, order] or null,
             "lowpass": [Hz, order] or null, "delay": s}, ...],
   "crossover": Hz, "upper": [Hz, order], "design_fs": Hz, "target_spl": dB, "freqs": [Hz, ...]}
Each way's measurement is its level as a pressure in Pa times analog Butterworth
high- and low-passes (scipy.signal.butter, analog=True) and a pure delay,
sampled on the grid. The ideal sum of the crossover is the Linkwitz-Riley
24 dB/oct pair at the crossover frequency (squared digital Butterworth
sections, scipy.signal.sosfreqz at design_fs), the upper way also under a
digital Butterworth low-pass "upper", with linear phase: the sum of the two
magnitudes at the target level.
Writes {"measurements": [[[re, im], ...], ...], "sum_db": [dB SPL at freqs]}.
"""
import json
import sys

import numpy as np
from scipy import signal


def analog_section(kind, corner, order, w):
    b, a = signal.butter(order, 2 * np.pi * corner, btype=kind, analog=True)
    _, h = signal.freqs(b, a, worN=w)
    return h


def measurement(way, f):
    w = 2 * np.pi * f
    h = np.full(len(f), 10 ** (way["spl"] / 20) * 2e-5, dtype=complex)
    if way.get("highpass"):
        h *= analog_section("highpass", way["highpass"][0], way["highpass"][1], w)
    if way.get("lowpass"):
        h *= analog_section("lowpass", way["lowpass"][0], way["lowpass"][1], w)
    return h * np.exp(-1j * w * way["delay"])


def main():
    case = json.load(sys.stdin)
    f = np.arange(case["points"]) * case["fs"] / (2 * (case["points"] - 1))
    measurements = [measurement(way, f) for way in case["ways"]]
    freqs = np.asarray(case["freqs"], dtype=float)
    fc, fs = case["crossover"], case["design_fs"]
    _, low = signal.sosfreqz(signal.butter(2, fc, "lowpass", fs=fs, output="sos"), worN=freqs, fs=fs)
    _, high = signal.sosfreqz(signal.butter(2, fc, "highpass", fs=fs, output="sos"), worN=freqs, fs=fs)
    upper_fc, upper_order = case["upper"]
    _, top = signal.sosfreqz(signal.butter(upper_order, upper_fc, "lowpass", fs=fs, output="sos"), worN=freqs, fs=fs)
    magnitude = np.abs(low) ** 2 + np.abs(high) ** 2 * np.abs(top)
    # Nothing is left at half the sample rate: a floor instead of minus infinity.
    sum_db = case["target_spl"] + 20 * np.log10(np.maximum(magnitude, 1e-15))
    json.dump({"measurements": [[[float(v.real), float(v.imag)] for v in m] for m in measurements],
               "sum_db": [float(v) for v in sum_db]}, sys.stdout)


if __name__ == "__main__":
    main()
