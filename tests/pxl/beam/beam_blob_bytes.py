#!/usr/bin/python3
"""Beam-steering settings texts assembled from their byte layout with struct,
zlib and base64 alone, as a reference for the C++ writer and reader.

Reads nothing; prints JSON:
  blobs:   name -> {fields, archive (hex), text}
  hostile: name -> text (each must be refused)
  cuts:    the texts of the default archive cut at every offset
  configuration: {system, areaTypes, areas, id}
"""
import base64
import hashlib
import json
import struct
import sys
import zlib

PARAM_DEFAULTS = {
    "nBeams": 1, "order": 4, "volumeWeighting": 0.7, "silenceWeighting": 0.4,
    "sampleSpacing": 0.15, "sampleSpacingMRad": 15.0, "inertiaWeighting": 0.05,
    "rolloffUniformity": True, "allowGauss": False, "use1kHzAsTarget": False,
    "localRefine": True, "nFreqNodes": 15, "notBelowFreq": 100.0, "relPhase": True,
    "legacyRef": False, "goStrategy": 0, "population": 300, "goReduced": False,
    "deParF": 0.8, "deInitBounds": 0.125, "freqInterpolation": 0, "tightenULF": False,
    "fixedGauss": False,
}


def params_body(p, order, version):
    body = struct.pack(order + "i5d4?i3di?", p["order"], p["volumeWeighting"], p["silenceWeighting"],
                       p["sampleSpacing"], p["sampleSpacingMRad"], p["inertiaWeighting"],
                       p["rolloffUniformity"], p["allowGauss"], p["use1kHzAsTarget"], p["localRefine"],
                       p["nFreqNodes"], p["notBelowFreq"], p["deParF"], p["deInitBounds"],
                       p["freqInterpolation"], p["tightenULF"])
    assert len(body) == 81
    if version >= 1:
        body += struct.pack(order + "i?ii?", p["nBeams"], p["relPhase"], p["goStrategy"], p["population"],
                            p["goReduced"])
        assert len(body) == 95
    return body


def archive(fields, order="<", blob_version=1, params_version=1):
    out = struct.pack("B", 1 if order == "<" else 0)
    out += struct.pack(order + "I", blob_version)
    areas = sorted(fields["areas"])
    out += struct.pack(order + "Q", len(areas))
    for area_id, role in areas:
        out += struct.pack(order + "ii", area_id, role)
    out += struct.pack(order + "ii", fields["splDistribution"], fields["preset"])
    out += struct.pack(order + "I", params_version) + params_body(fields["params"], order, params_version)
    out += struct.pack(order + "I", 0) + struct.pack("???", *fields["virtualAreas"])
    config = fields["configurationId"].encode("latin-1")
    out += struct.pack(order + "Q", len(config)) + config
    if blob_version >= 1:
        out += struct.pack(order + "i", fields["contrast"])
    return out


def qcompress(data, stated=None):
    return struct.pack(">I", len(data) if stated is None else stated) + zlib.compress(data)


def text(data):
    return base64.b64encode(data).decode("ascii")


def blob_entry(fields, **layout):
    raw = archive(fields, **layout)
    return {"fields": fields, "archive": raw.hex(), "text": text(qcompress(raw))}


def main():
    # No areas, level over distance Constant (1), preset Quick (0), default
    # parameters, no virtual areas, no configuration id, contrast 2.
    default = {"areas": [], "splDistribution": 1, "preset": 0, "params": dict(PARAM_DEFAULTS),
               "virtualAreas": [False, False, False], "configurationId": "", "contrast": 2}
    custom_params = dict(PARAM_DEFAULTS, nBeams=3, order=6, volumeWeighting=0.25, silenceWeighting=1.5,
                         sampleSpacing=0.3, sampleSpacingMRad=7.5, inertiaWeighting=0.125,
                         rolloffUniformity=False, allowGauss=True, use1kHzAsTarget=True, localRefine=False,
                         nFreqNodes=21, notBelowFreq=80.0, relPhase=False, goStrategy=1, population=120,
                         goReduced=True, deParF=0.55, deInitBounds=0.5, freqInterpolation=2, tightenULF=True)
    sample = {"areas": [[12, 2], [-4, 1], [3, 0], [7, 1]], "splDistribution": 2, "preset": 3,
              "params": custom_params, "virtualAreas": [True, False, True],
              "configurationId": "q1mH0Oa+Zx7cQ2r9/ABkLw", "contrast": 4}
    # The fields a version-0 archive carries; the rest stay at the reader's values.
    old = dict(sample, contrast=-1, params=dict(custom_params, nBeams=1, relPhase=True, goStrategy=0,
                                                 population=300, goReduced=False))

    blobs = {
        "default": blob_entry(default),
        "sample": blob_entry(sample),
        "sampleBigEndian": blob_entry(sample, order=">"),
        "version0": dict(blob_entry(sample, blob_version=0, params_version=0), fields=old),
        # Later class versions are read like the newest known one.
        "version7": blob_entry(sample, blob_version=7, params_version=7),
    }
    assert len(bytes.fromhex(blobs["default"]["archive"])) == 139

    base = archive(default)
    zeros = zlib.compress(bytes(20 * 1024 * 1024))
    head = struct.pack("<BIQ", 1, 1, 0)
    hostile = {
        "notBase64": "this is *not* Base64!",
        "lengthHeaderAllOnes": text(qcompress(base, stated=0xFFFFFFFF)),
        "zeroRunTrueLength": text(struct.pack(">I", 20 * 1024 * 1024) + zeros),
        "zeroRunLyingLength": text(struct.pack(">I", 1024) + zeros),
        "mapCount2Pow63": text(qcompress(struct.pack("<BIQ", 1, 1, 1 << 63) + bytes(64))),
        "idLengthPastEnd": text(qcompress(base[:127] + struct.pack("<Q", 1000) + b"abc")),
        "role7": text(qcompress(struct.pack("<BIQii", 1, 1, 1, 5, 7) + base[13:])),
        "byteOrderFlag2": text(qcompress(b"\x02" + base[1:])),
        "truncatedStream": text(qcompress(base)[:-6]),
        "emptyText": "",
    }
    assert len(head) == 13
    cuts = [text(qcompress(base[:n])) for n in range(len(base))]

    system = {"x": 1.5, "y": -2.25, "z": 7.0, "dirPhi": 30.0, "baseSetup": "frame_a",
              "components": [["cmp_top", 0.0], ["cmp_mid", -2.5], ["cmp_bottom", -5.0]]}
    area_types = [[9, 0], [2, 1], [5, 2], [11, 0]]  # 11 has no area
    areas = {
        "2": {"shape": 1, "outline": [[10.0, -5.0, 0.0], [30.0, -5.0, 0.0], [30.0, 5.0, 1.5],
                                      [10.0, 5.0, 1.5], [10.0, -5.0, 0.0]]},
        "5": {"shape": 4, "outline": [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 0.0]]},
        "9": {"shape": 2, "outline": [[40.0, -8.0, 2.0], [55.0, -12.0, 3.25], [55.0, 12.0, 3.25],
                                      [40.0, 8.0, 2.0], [40.0, -8.0, 2.0]]},
    }

    def qstring(s):
        data = s.encode("utf-16-be")
        return struct.pack(">I", len(data)) + data

    record = struct.pack(">4d", system["x"], system["y"], system["z"], system["dirPhi"])
    record += qstring(system["baseSetup"]) + struct.pack(">i", len(system["components"]))
    for key, angle in system["components"]:
        record += qstring(key) + struct.pack(">d", angle)
    for area_id, role in sorted(area_types):
        if role == 2:
            continue
        area = areas.get(str(area_id))
        if area is None:
            record += qstring("\nFAIL") + struct.pack(">i", area_id)
            continue
        record += struct.pack(">4i", area_id, role, area["shape"], len(area["outline"]))
        for point in area["outline"]:
            record += struct.pack(">3d", *point)
    digest = base64.b64encode(hashlib.md5(record).digest()).decode("ascii").rstrip("=")

    json.dump({"blobs": blobs, "hostile": hostile, "cuts": cuts,
               "configuration": {"system": system, "areaTypes": area_types, "areas": areas, "id": digest}},
              sys.stdout)


if __name__ == "__main__":
    main()
