"""Builds a flash image the way the designer's image tool arguments ask for,
independently of the image tool: the Intel-hex loader parsed record by record,
each preset image with the bits of every byte reversed at its offset, gaps
before and between the parts 0x00, and the tail after the last slot 0xFF up
to the flash's end.

Input (JSON on stdin): {"loader": path, "presets": [{"path": p, "offset": n}],
"slots_end": n, "flash_bytes": n, "out": path}. Output: {"size": n}."""
import json
import sys


def parse_intel_hex(path):
    data = {}
    base = 0
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            assert line[0] == ':'
            raw = bytes.fromhex(line[1:])
            count, addr, kind = raw[0], (raw[1] << 8) | raw[2], raw[3]
            payload = raw[4:4 + count]
            assert (sum(raw) & 0xFF) == 0, 'checksum'
            if kind == 0:
                for i, b in enumerate(payload):
                    data[base + addr + i] = b
            elif kind == 1:
                break
            elif kind == 2:
                base = ((payload[0] << 8) | payload[1]) << 4
            elif kind == 4:
                base = ((payload[0] << 8) | payload[1]) << 16
    return data


def reverse_bits(b):
    return int('{:08b}'.format(b)[::-1], 2)


def main():
    spec = json.load(sys.stdin)
    image = {}
    image.update(parse_intel_hex(spec['loader']))
    for preset in spec['presets']:
        with open(preset['path'], 'rb') as f:
            for i, b in enumerate(f.read()):
                image[preset['offset'] + i] = reverse_bits(b)
    end = max(spec['flash_bytes'], max(image) + 1 if image else 0)
    out = bytearray(end)
    for address, b in image.items():
        out[address] = b
    for address in range(spec['slots_end'], spec['flash_bytes']):
        if address not in image:
            out[address] = 0xFF
    with open(spec['out'], 'wb') as f:
        f.write(out)
    json.dump({'size': len(out)}, sys.stdout)


main()
