"""Writes demo-line-measurements.sql: the measurements of the demo project's 2-way box.

Run it from this folder (python3 make_demo_measurements.py) after changing a
way below; the build reads the SQL it writes after demo-line.sql.

Each way is a measurement at 2.83 V and 1 m: its pass-band level as a pressure
in Pa, analog Butterworth high- and low-passes (scipy.signal.butter with
analog=True, evaluated by scipy.signal.freqs) and a pure delay, on a linear
grid of 4097 points from 0 Hz to 24 kHz (48 kHz). The spectra are stored as
SPK images (one channel: a 256-byte header, then the real and the imaginary
parts as little-endian floats); offset_ms is the energy centroid of the
impulse response, as the program computes it when it imports a measurement.
"""
import struct

import numpy as np
from scipy import signal

SAMPLE_RATE = 48000.0
POINTS = 4097
VOLTAGE = 2.83

# name, level in dB SPL, (high-pass Hz, order), (low-pass Hz, order), delay in s
WAYS = [
    ("Demo woofer", 90.0, (55.0, 2), (3500.0, 2), 0.0029),
    ("Demo tweeter", 92.0, (1100.0, 2), None, 0.0028),
]


def section(kind, corner, order, w):
    b, a = signal.butter(order, 2 * np.pi * corner, btype=kind, analog=True)
    return signal.freqs(b, a, worN=w)[1]


def spectrum(level, highpass, lowpass, delay):
    f = np.arange(POINTS) * SAMPLE_RATE / (2 * (POINTS - 1))
    w = 2 * np.pi * f
    h = np.full(POINTS, 10 ** (level / 20) * 2e-5, dtype=complex)
    if highpass:
        h *= section("highpass", highpass[0], highpass[1], w)
    if lowpass:
        h *= section("lowpass", lowpass[0], lowpass[1], w)
    return (h * np.exp(-1j * w * delay)).astype(np.complex64)


def spk_image(values):
    header = bytearray(256)
    struct.pack_into("<Id", header, 0, POINTS, SAMPLE_RATE)
    header[14] = 1
    header[16] = 1
    header[27] = 1
    header[28] = 1
    struct.pack_into("<d", header, 31, 1.0)
    struct.pack_into("<ddd", header, 135, 100.0, 100.0, 1.0)
    body = values.real.astype("<f4").tobytes() + values.imag.astype("<f4").tobytes()
    return bytes(header) + body


def centroid_ms(values):
    h = np.fft.irfft(values.astype(complex), 2 * (POINTS - 1))
    energy = h * h
    return float(np.sum(np.arange(len(h)) * energy) / np.sum(energy)) / SAMPLE_RATE * 1000.0


def main():
    rows = []
    for row, (name, level, highpass, lowpass, delay) in enumerate(WAYS, start=1):
        values = spectrum(level, highpass, lowpass, delay)
        rows.append("INSERT INTO measurements VALUES (%d, '%s', X'%s', %.6f, %.2f);"
                    % (row, name, spk_image(values).hex().upper(), centroid_ms(values), VOLTAGE))
    with open("demo-line-measurements.sql", "w") as out:
        out.write("-- Made by make_demo_measurements.py; change that script, not this file.\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
