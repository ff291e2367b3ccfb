# The C-weighted mean of values over the 1000 logarithmically spaced plot
# frequencies from 20 Hz to 20 kHz: sum(v * C(f)) / N with the C-weighting
# magnitude without its 1 kHz normalisation.
import json
import sys

import numpy as np

values = np.asarray(json.load(sys.stdin)["values"], dtype=float)
f = np.logspace(np.log10(20.0), np.log10(20000.0), 1000)
f2 = f * f
c = 12194.0**2 * f2 / ((f2 + 20.6**2) * (f2 + 12194.0**2))
json.dump({"mean": float(np.sum(values * c) / len(f))}, sys.stdout)
