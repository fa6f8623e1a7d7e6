#!/usr/bin/env python3
"""Largest sample difference between two WAV files, beside the peak of the second.

    scripts/wav_difference.py OLD.wav NEW.wav [TOLERANCE]

Reads 32-bit float and 16/24/32-bit integer PCM. Prints "largest difference D peak P ratio R"
(R = D / P) and exits 1 when R exceeds TOLERANCE (default 1e-6), the files' shapes differ or
either holds a sample that is not a number.
"""
import array
import math
import struct
import sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    fmt = None
    samples = None
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            code, channels, _rate, _rate_bytes, _align, bits = struct.unpack_from("<HHIIHH", body)
            if code == 0xFFFE:  # extensible: the real code leads the sub-format
                code = struct.unpack_from("<H", body, 24)[0]
            fmt = (code, channels, bits)
        elif tag == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    code, channels, bits = fmt
    if code == 3 and bits == 32:
        values = array.array("f")
        values.frombytes(samples[: len(samples) // 4 * 4])
    elif code == 1 and bits in (16, 32):
        values = array.array("h" if bits == 16 else "i")
        values.frombytes(samples[: len(samples) // values.itemsize * values.itemsize])
        scale = 1.0 / (1 << (bits - 1))
        values = [v * scale for v in values]
    elif code == 1 and bits == 24:
        scale = 1.0 / (1 << 23)
        values = [int.from_bytes(samples[i:i + 3], "little", signed=True) * scale
                  for i in range(0, len(samples) - 2, 3)]
    else:
        raise ValueError(f"{path}: unsupported format {code} with {bits} bits")
    if sys.byteorder != "little" and isinstance(values, array.array):
        values.byteswap()
    return channels, values


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tolerance = float(sys.argv[3]) if len(sys.argv) == 4 else 1e-6
    old_channels, old = read_wav(sys.argv[1])
    new_channels, new = read_wav(sys.argv[2])
    if old_channels != new_channels or len(old) != len(new):
        print(f"shapes differ: {old_channels} x {len(old)} against {new_channels} x {len(new)}")
        return 1
    largest = peak = 0.0
    for a, b in zip(old, new):
        if math.isnan(a) or math.isnan(b):
            print("a sample is not a number")
            return 1
        d = abs(a - b)
        if d > largest:
            largest = d
        if abs(b) > peak:
            peak = abs(b)
    ratio = largest / peak if peak > 0 else (0.0 if largest == 0 else math.inf)
    print(f"largest difference {largest:.3g} peak {peak:.3g} ratio {ratio:.3g}")
    return 0 if ratio <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
