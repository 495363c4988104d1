"""Generated photos for the sample home, written as baseline JPEG or PNG with nothing beyond the
standard library: soft blobs of colour on a tilted wave, one scene per seed, the same scene at any
size, so that a smaller, recompressed, brighter or slightly cropped copy looks like its original."""

import math
import random
import struct
import zlib
from operator import mul


def render(seed, width, height, lift=0, crop=0):
    """The scene's pixels as bytes (red, green, blue), every channel raised by lift; crop leaves that
    many pixels of the scene out on every side."""
    rng = random.Random(seed)
    blobs = [(rng.random(), rng.random(), 0.1 + 0.3 * rng.random(),
              20 + 200 * rng.random(), 20 + 200 * rng.random(), 20 + 200 * rng.random()) for _ in range(6)]
    tilt = rng.random() * 6.28
    sw, sh = width + 2 * crop, height + 2 * crop
    xs = [(px + crop + 0.5) / sw for px in range(width)]
    ys = [(py + crop + 0.5) / sh for py in range(height)]
    # Both the wave and the blobs split into a part along x and a part along y.
    ax = [3 * x * math.cos(tilt) for x in xs]
    ay = [3 * y * math.sin(tilt) for y in ys]
    sin_x, cos_x = [math.sin(a) for a in ax], [math.cos(a) for a in ax]
    sin_y, cos_y = [math.sin(a) for a in ay], [math.cos(a) for a in ay]
    gx = [[math.exp(-((x - b[0]) ** 2) / (b[2] * b[2])) for x in xs] for b in blobs]
    gy = [[math.exp(-((y - b[1]) ** 2) / (b[2] * b[2])) for y in ys] for b in blobs]
    out = bytearray(width * height * 3)
    i = 0
    for py in range(height):
        sy, cy = sin_y[py], cos_y[py]
        rows = [g[py] for g in gy]
        for px in range(width):
            base = 128 + 90 * (sin_x[px] * cy + cos_x[px] * sy)
            r = g = b = base
            for k, blob in enumerate(blobs):
                w = gx[k][px] * rows[k]
                r += w * (blob[3] - r)
                g += w * (blob[4] - g)
                b += w * (blob[5] - b)
            out[i] = min(255, max(0, round(r) + lift))
            out[i + 1] = min(255, max(0, round(g) + lift))
            out[i + 2] = min(255, max(0, round(b) + lift))
            i += 3
    return out


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 3
    raw = b"".join(b"\0" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# Baseline JPEG: the example tables of the standard, full colour resolution (4:4:4).
ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,
          7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
          39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
LUMA_Q = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17,
          22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78,
          87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_Q = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66,
            99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435"
    "363738393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798"
    "999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4"
    "f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a26272829"
    "2a35363738393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495"
    "969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3"
    "f4f5f6f7f8f9fa"))
DCT = [tuple((math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8))
       for u in range(8)]


def codes(table):
    counts, symbols = table
    out, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            out[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return out


def scaled(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def magnitude(v):
    size = abs(v).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def jpeg(width, height, rgb, quality):
    qt = [scaled(LUMA_Q, quality), scaled(CHROMA_Q, quality)]
    huff = [(codes(DC_LUMA), codes(AC_LUMA)), (codes(DC_CHROMA), codes(AC_CHROMA))]
    planes = [[0.0] * (width * height) for _ in range(3)]
    for i in range(width * height):
        r, g, b = rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]
        planes[0][i] = 0.299 * r + 0.587 * g + 0.114 * b - 128
        planes[1][i] = -0.168736 * r - 0.331264 * g + 0.5 * b
        planes[2][i] = 0.5 * r - 0.418688 * g - 0.081312 * b
    bits = Bits()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                plane = planes[c]
                block = [[plane[min(by + y, height - 1) * width + min(bx + x, width - 1)] for x in range(8)]
                         for y in range(8)]
                rows = [[sum(map(mul, a, row)) for a in DCT] for row in block]
                cols = [[sum(map(mul, a, col)) for a in DCT] for col in zip(*rows)]  # cols[u][v]
                q = qt[0 if c == 0 else 1]
                coef = [round(cols[k % 8][k // 8] / q[k]) for k in range(64)]
                dc_codes, ac_codes = huff[0 if c == 0 else 1]
                size, value = magnitude(coef[0] - previous[c])
                previous[c] = coef[0]
                bits.put(*dc_codes[size])
                if size:
                    bits.put(value, size)
                run = 0
                for k in range(1, 64):
                    v = coef[ZIGZAG[k]]
                    if v == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.put(*ac_codes[0xF0])
                        run -= 16
                    size, value = magnitude(v)
                    bits.put(*ac_codes[(run << 4) | size])
                    bits.put(value, size)
                    run = 0
                if run:
                    bits.put(*ac_codes[0])
    bits.flush()

    def segment(marker, data):
        return struct.pack(">BBH", 0xFF, marker, len(data) + 2) + data

    out = b"\xFF\xD8" + segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0")
    for t, table in enumerate(qt):
        out += segment(0xDB, bytes([t]) + bytes(table[ZIGZAG[k]] for k in range(64)))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls, t, (counts, symbols) in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        out += segment(0xC4, bytes([(cls << 4) | t]) + bytes(counts) + bytes(symbols))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(bits.out) + b"\xFF\xD9"
