"""NumPy model of one beam-steering score evaluation, timed in process CPU time.

Reads JSON from standard input:
  {"soundRe", "soundIm": the prepared transfer matrix of the sound samples
   (rows points, columns channels), "silenceRe", "silenceIm": the same for the
   silence samples, "weights": silence weights, "targets": sound targets,
   "basis": the delay-profile basis (rows channels, columns orders),
   "x": the beam coefficients (one beam), "frequency", "lref", "lsil",
   "volumeWeighting", "silenceWeighting", "repeat": evaluations to time}
and writes {"ns": ns per evaluation, "total": the score's total}.
One evaluation: channel weights e^{-j omega 0.003 basis.c}, |H g|^2 at the
sound and silence samples, the mean power and the level terms.
"""
import json
import sys
import time

import numpy as np

TINY = 2.2250738585072014e-308


def main():
    d = json.load(sys.stdin)
    hs = np.asarray(d["soundRe"]) + 1j * np.asarray(d["soundIm"])
    hq = np.asarray(d["silenceRe"]) + 1j * np.asarray(d["silenceIm"])
    w = np.asarray(d["weights"])
    targets = np.asarray(d["targets"])
    basis = np.asarray(d["basis"])
    x = np.asarray(d["x"])
    omega = 2 * np.pi * d["frequency"]
    factor = d["frequency"] / (d["frequency"] + 100.0)
    vw, sw, lref, lsil = d["volumeWeighting"], d["silenceWeighting"], d["lref"], d["lsil"]

    def score(x):
        g = np.exp(-1j * omega * 0.003 * (basis @ x))
        p = np.abs(hs @ g) ** 2
        loudness = lref - 10 * np.log10(np.mean(p) + TINY)
        levels = 10 * np.log10(p + TINY)
        dev = levels - np.mean(levels) - targets
        uniformity = np.mean(dev ** 2)
        q = np.abs(hq @ g) ** 2
        s = 10 * np.log10(np.mean(w * q) + TINY) - lsil
        silence = (s / (abs(s) + 1) * 0.25 + 0.75) * s
        return uniformity * factor + loudness * vw + silence * sw

    total = score(x)
    n = d["repeat"]
    t0 = time.process_time()
    for _ in range(n):
        score(x)
    t = time.process_time() - t0
    json.dump({"ns": t * 1e9 / n, "total": total}, sys.stdout)


if __name__ == "__main__":
    main()
