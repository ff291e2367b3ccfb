"""An independent reader of SPK spectrum files, for the spectrum export tests.

Reads {"path": file} from standard input and writes the header fields at their
offsets, the file size and the first, a middle and the last value of every
channel: {"count", "rate", "channels", "b16", "b27", "b28", "f31", "f135",
"f143", "f151", "zeros", "size", "values": [[[re, im] x 3] per channel]}.
"zeros" tells whether every byte the layout leaves zero is zero.
"""
import json
import os
import struct
import sys


def main():
    path = json.load(sys.stdin)["path"]
    data = open(path, "rb").read()
    count = struct.unpack_from("<I", data, 0)[0]
    channels = data[14]
    zero_ranges = [(12, 14), (15, 16), (17, 27), (29, 31), (39, 135), (159, 256)]
    zeros = all(b == 0 for a, e in zero_ranges for b in data[a:e])
    values = []
    for c in range(channels):
        base = 256 + c * count * 8
        picks = []
        for k in (0, count // 2, count - 1):
            re = struct.unpack_from("<f", data, base + 4 * k)[0]
            im = struct.unpack_from("<f", data, base + 4 * count + 4 * k)[0]
            picks.append([re, im])
        values.append(picks)
    json.dump({
        "count": count,
        "rate": struct.unpack_from("<d", data, 4)[0],
        "channels": channels,
        "b16": data[16], "b27": data[27], "b28": data[28],
        "f31": struct.unpack_from("<d", data, 31)[0],
        "f135": struct.unpack_from("<d", data, 135)[0],
        "f143": struct.unpack_from("<d", data, 143)[0],
        "f151": struct.unpack_from("<d", data, 151)[0],
        "zeros": zeros,
        "size": os.path.getsize(path),
        "values": values,
    }, sys.stdout)


if __name__ == "__main__":
    main()
