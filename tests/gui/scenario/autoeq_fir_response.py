#!/usr/bin/env python3
"""Deviation of a FIR's magnitude from the model curve it is to realise.

Input (JSON on stdin): "taps" (the FIR, first tap first), "model" (linear
magnitudes on a grid of "points" points from 0 Hz to "rate" / 2), "from" and
"to" (Hz). The FIR's spectrum comes from numpy.fft.rfft with 2 * (points - 1)
samples, so its bins are the model's points. Output: {"max_db": the largest
absolute difference in dB between the two over from .. to}.
"""
import json
import sys

import numpy as np

data = json.load(sys.stdin)
taps = np.asarray(data["taps"], dtype=float)
model = np.asarray(data["model"], dtype=float)
points = int(data["points"])
rate = float(data["rate"])
freqs = np.arange(points) * rate / (2.0 * (points - 1))
spectrum = np.abs(np.fft.rfft(taps, n=2 * (points - 1)))
inside = (freqs >= float(data["from"])) & (freqs <= float(data["to"]))
diff = 20.0 * np.log10(spectrum[inside]) - 20.0 * np.log10(model[inside])
print(json.dumps({"max_db": float(np.max(np.abs(diff)))}))
