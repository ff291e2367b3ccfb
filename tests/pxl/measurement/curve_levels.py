"""Reference for the text-curve import: reads the curve file with numpy.loadtxt
and turns its columns into complex pressures in Pa. Input (stdin, JSON):
{"file": path, "mode": 0|1|2, "delimiter": ","}. Output: {"re": [...], "im": [...]}."""
import json
import sys

import numpy as np

args = json.load(sys.stdin)
data = np.loadtxt(args["file"], delimiter=args.get("delimiter", ","), ndmin=2)
f, a, b = data[:, 0], data[:, 1], data[:, 2]
mode = args["mode"]
if mode == 0:
    values = a + 1j * b
else:
    magnitude = a if mode == 1 else 20e-6 * 10.0 ** (a / 20.0)
    values = magnitude * np.exp(1j * np.deg2rad(b))
json.dump({"re": values.real.tolist(), "im": values.imag.tolist()}, sys.stdout)
