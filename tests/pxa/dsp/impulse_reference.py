"""Reference spectra of gated impulse responses, for the measurement file tests.

Reads one JSON object from standard input:
  {"samples": [S values], "start": i, "end": j, "kind": 0 or 1}
and writes {"re": [S/2 + 1 values], "im": [...]}: numpy.fft.rfft of the
samples (single precision) times the window. The window is 1 from start up to
end (exclusive) and 0 elsewhere; with kind 1 the samples after the one of the
largest magnitude (m, the first on ties) fall as
sin^2(pi * (k - m + L) / (2 L - 1)), L = end - m, for m < k < end, the argument
and the square in single precision.
"""
import json
import sys

import numpy as np


def window(samples, start, end, kind):
    s = len(samples)
    w = np.zeros(s, dtype=np.float32)
    w[start:min(end, s)] = 1.0
    if kind == 1:
        m = int(np.argmax(np.abs(samples)))
        length = end - m
        for k in range(m + 1, end):
            arg = np.float32(np.pi * (k - m + length) / (2 * length - 1))
            sine = np.float32(np.sin(arg))
            w[k] = np.float32(sine * sine)
    return w


def main():
    case = json.load(sys.stdin)
    samples = np.asarray(case["samples"], dtype=np.float32)
    w = window(samples, int(case["start"]), int(case["end"]), int(case["kind"]))
    spectrum = np.fft.rfft((samples * w).astype(np.float64))
    json.dump({"re": spectrum.real.tolist(), "im": spectrum.imag.tolist()}, sys.stdout)


if __name__ == "__main__":
    main()
