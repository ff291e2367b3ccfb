"""The NumPy anchor of the text-curve benchmark: numpy.loadtxt of the curve file
(comma-separated, three columns) as often as asked. Prints {"ms_per_load": t},
the process's CPU time per load.

    textcurve_anchor.py FILE ROUNDS
"""
import json
import sys
import time

import numpy as np


def main():
    path, rounds = sys.argv[1], int(sys.argv[2])
    start = time.process_time()
    for _ in range(rounds):
        data = np.loadtxt(path, delimiter=",")
    elapsed = time.process_time() - start
    assert data.shape[1] == 3
    json.dump({"ms_per_load": elapsed * 1000.0 / rounds}, sys.stdout)


if __name__ == "__main__":
    main()
