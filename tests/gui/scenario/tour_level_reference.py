#!/usr/bin/python3
"""The listener levels of the README's tour worked out from the demo definition alone.

Input (JSON on stdin):
  {"definition": "<path of kv.demo.json>",
   "elements": [{"position": [x, y, z], "axis": [x, y, z]}, ...],   # each box's radiator in the room
   "listeners": [[x, y, z], ...]}
Output (JSON on stdout): {"levels": [dB, ...], "limit": "speaker power" | "peak limiter",
                          "headroom": {"speaker power": dB, "peak limiter": dB}}

The model: the line's channel filter (the filter set's DSP filter: a Linkwitz-Riley
high-pass and a gain), the element's own filter (an equaliser), the measured
radiator (magnitude per volt at 1 m, linear between the measured angles, falling
with 1/r), pink noise as the programme signal (power density 1/f from 20 Hz, summed
to one over the 8193-point grid from 0 to 24 kHz), and the drive at which the first
limit is reached: the element's rated power (max_power_aes x impedance as V^2) or the
peak limiter (2 x impedance x power threshold as a squared peak voltage, weighted by
its band's equaliser). Above the scenario's coherence threshold (50 Hz) the boxes'
powers add. The measurement's bands lie far above the audio range, so every audio
frequency takes its first band (the four bands differ by under 0.3 dB).
"""
import json
import os
import sys

import numpy as np
from scipy import signal

FS = 48000.0
N = 8193
F = np.arange(N) * FS / 2 / (N - 1)
W = 2 * np.pi * F / FS
P0_SQUARED = 4e-10


def response(b, a):
    return signal.freqz(b, a, worN=W)[1]


def cookbook(kind, f0, gain_db, q):
    """The bilinear biquads of the Audio EQ Cookbook (R. Bristow-Johnson)."""
    big_a = 10 ** (gain_db / 40)
    w0 = 2 * np.pi * f0 / FS
    alpha = np.sin(w0) / (2 * q)
    c = np.cos(w0)
    if kind == 3:  # high-pass, 12 dB/oct
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
        a = [1 + alpha, -2 * c, 1 - alpha]
    elif kind == 8:  # high shelf, 12 dB/oct
        s = np.sqrt(big_a)
        b = [big_a * ((big_a + 1) + (big_a - 1) * c + 2 * s * alpha), -2 * big_a * ((big_a - 1) + (big_a + 1) * c),
             big_a * ((big_a + 1) + (big_a - 1) * c - 2 * s * alpha)]
        a = [(big_a + 1) - (big_a - 1) * c + 2 * s * alpha, 2 * ((big_a - 1) - (big_a + 1) * c),
             (big_a + 1) - (big_a - 1) * c - 2 * s * alpha]
    else:
        raise ValueError("equaliser type %d is not modelled" % kind)
    return response(b, a)


def equaliser(eq):
    if abs(eq.get("gain", 0.0)) < 0.01 and eq["type"] in (4, 5, 6, 7, 8):
        return np.ones(N, complex)
    return cookbook(eq["type"], eq["freq"], eq.get("gain", 0.0), eq["q"])


def dsp_filter(node, filters):
    """A named DSP filter of the definition: serial chains, IIR high-passes, gains."""
    h = np.ones(N, complex)
    if node.get("strategy") == "serial":
        for part in node["filters"]:
            h *= dsp_filter(part, filters)
    elif node.get("strategy") == "iir":
        assert node["char"] == "linkwitz-riley" and node["type"] == 1, node
        b, a = signal.butter(node["order"] // 2, node["freq"], "highpass", fs=FS)
        h *= response(b, a) ** 2
    elif node.get("strategy") == "gain_delay":
        h *= 10 ** (node["gain_db"] / 20)
    elif node.get("strategy") == "eq":
        h *= equaliser(node)
    else:
        raise ValueError("filter %s is not modelled" % node)
    return h


def main():
    query = json.load(sys.stdin)
    with open(query["definition"]) as f:
        definition = json.load(f)
    folder = os.path.splitext(query["definition"])[0]
    filters = {x["filter_id"]: x for x in definition["filters"]}
    limiters = {x["limiter_id"]: x for x in definition["limiters"]}
    component = definition["speaker_components"][0]
    element = component["elements"][0]
    channel = component["dsps"][0]["channels"][0]
    filterset = definition["filtersets"][0]
    measurement = next(m for m in definition["measurements"] if m["measurement_id"] == element["measurement"])

    chain = dsp_filter(filters[filterset["filtermap"][channel["filter"].lstrip("$")]], filters)
    own = np.ones(N, complex)
    for name in element["filter"]:
        own *= dsp_filter(filters[name], filters)

    pink = np.where(F >= 20, 1 / np.maximum(F, 1), 0.0)
    pink /= pink.sum()

    limiter = limiters[channel["limiter"]]
    band = limiter["bands"][0]
    band_eq = np.ones(N, complex)
    for eq in band["eqs"]:
        band_eq *= equaliser(eq)
    impedance = element["impedance"]
    rated = element["max_power_aes"] * impedance
    peak = 2 * impedance * min(band["power_threshold"], limiter["amp_max_power"])
    headroom = {
        "speaker power": 10 * np.log10(rated / np.sum(pink * np.abs(chain * own) ** 2)),
        "peak limiter": 10 * np.log10(peak / np.sum(pink * np.abs(chain * band_eq) ** 2)),
    }
    limit = min(headroom, key=headroom.get)
    drive = 10 ** (headroom[limit] / 10)

    # Magnitudes per volt at 1 m: rows of azimuth (0 to 90 degrees for a
    # quarter), polar angles 0 to 180 degrees, bands; the first band.
    rows = measurement["n_v_angles"]
    polars = measurement["n_h_angles"]
    bands = measurement["n_freqs"]
    raw = np.fromfile(os.path.join(folder, measurement["dat_file"]), dtype="<f4")
    magnitudes = raw[: rows * polars * bands].reshape(rows, polars, bands)[:, :, 0] / measurement["measurement_voltage"]
    polar_step = 180 / (polars - 1)
    row_step = measurement["angle_step_v_deg"]

    def directivity(local):
        r = np.linalg.norm(local)
        theta = np.degrees(np.arctan2(np.hypot(local[1], local[2]), local[0]))
        phi = abs(np.degrees(np.arctan2(local[2], local[1]))) % 180
        phi = 180 - phi if phi > 90 else phi
        p = min(theta / polar_step, polars - 1 - 1e-9)
        q = min(phi / row_step, rows - 1 - 1e-9)
        i, j = int(p), int(q)
        s, t = p - i, q - j
        m = ((1 - t) * ((1 - s) * magnitudes[j, i] + s * magnitudes[j, min(i + 1, polars - 1)])
             + t * ((1 - s) * magnitudes[min(j + 1, rows - 1), i] + s * magnitudes[min(j + 1, rows - 1), min(i + 1, polars - 1)]))
        return m / r

    levels = []
    spectrum = pink * drive * np.abs(chain * own) ** 2
    for listener in query["listeners"]:
        power = 0.0
        for e in query["elements"]:
            axis = np.asarray(e["axis"], float)
            axis /= np.linalg.norm(axis)
            d = np.asarray(listener, float) - np.asarray(e["position"], float)
            # Local frame: x along the axis; y horizontal; z completes it.
            y = np.cross([0.0, 0.0, 1.0], axis)
            y = y / np.linalg.norm(y) if np.linalg.norm(y) > 1e-9 else np.array([0.0, 1.0, 0.0])
            z = np.cross(axis, y)
            local = np.array([np.dot(d, axis), np.dot(d, y), np.dot(d, z)])
            power += np.sum(spectrum) * directivity(local) ** 2
        levels.append(10 * np.log10(power / P0_SQUARED))
    json.dump({"levels": levels, "limit": limit, "headroom": headroom}, sys.stdout)


if __name__ == "__main__":
    main()
