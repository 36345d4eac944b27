"""Decodes the default window icon, a 32x32 PNG, into 4,096 RGBA bytes (rows from the top)
and writes them as a C++ source file. Standard library only, so it runs on any build machine.

usage: window_icon.py <icon.png> <out.cpp> <symbol>
"""
import struct
import sys
import zlib

WIDTH = HEIGHT = 32
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by colour type


class IconError(Exception):
    pass


def read_chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise IconError("not a PNG file")
    pos, chunks = 8, []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks.append((kind, data[pos + 8:pos + 8 + length]))
        pos += 12 + length
        if kind == b"IEND":
            return chunks
    raise IconError("the PNG file is truncated")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(raw, pos, rows, row_bytes, bpp):
    """Returns the unfiltered rows of one image (or interlace pass) and the position after it."""
    out, prev = [], bytearray(row_bytes)
    for _ in range(rows):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + row_bytes])
        pos += 1 + row_bytes
        for i in range(row_bytes):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        out.append(line)
        prev = line
    return out, pos


def samples(line, count, depth):
    """The raw sample values of one row, at the image's own bit depth."""
    if depth == 8:
        return list(line[:count])
    if depth == 16:
        return [line[2 * i] << 8 | line[2 * i + 1] for i in range(count)]
    per_byte, mask = 8 // depth, (1 << depth) - 1
    return [(line[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask for i in range(count)]


def to_8_bits(value, depth):
    top = (1 << depth) - 1
    return (value * 255 + top // 2) // top


def decode(data):
    chunks = read_chunks(data)
    header = dict(chunks).get(b"IHDR")
    if header is None:
        raise IconError("the PNG file has no IHDR chunk")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", header)
    if (width, height) != (WIDTH, HEIGHT):
        raise IconError(f"the image is {width}x{height} pixels; the window icon must be {WIDTH}x{HEIGHT}")
    if colour not in CHANNELS:
        raise IconError(f"unknown PNG colour type {colour}")
    palette = b"".join(body for kind, body in chunks if kind == b"PLTE")
    transparency = b"".join(body for kind, body in chunks if kind == b"tRNS")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))

    channels = CHANNELS[colour]
    bpp = max(1, channels * depth // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    pixels = [[None] * WIDTH for _ in range(HEIGHT)]
    pos = 0
    for x0, y0, dx, dy in passes:
        cols, rows = len(range(x0, WIDTH, dx)), len(range(y0, HEIGHT, dy))
        if cols == 0 or rows == 0:
            continue
        lines, pos = unfilter(raw, pos, rows, (cols * channels * depth + 7) // 8, bpp)
        for r, line in enumerate(lines):
            values = samples(line, cols * channels, depth)
            for c in range(cols):
                pixels[y0 + r * dy][x0 + c * dx] = to_rgba(values[c * channels:(c + 1) * channels],
                                                           colour, depth, palette, transparency)
    rgba = bytes(b for row in pixels for px in row for b in px)
    if len(rgba) != WIDTH * HEIGHT * 4:
        raise IconError("the pixel data is damaged")
    return rgba


def to_rgba(v, colour, depth, palette, transparency):
    """One pixel's raw samples as 8-bit red, green, blue and alpha."""
    if colour == 3:
        i = v[0]
        return (*palette[3 * i:3 * i + 3], transparency[i] if i < len(transparency) else 255)
    # Grey and RGB images may name one colour, at full depth, as transparent.
    key = list(struct.unpack(f">{len(transparency) // 2}H", transparency)) if colour in (0, 2) else []
    alpha = 0 if key == v else 255
    c = [to_8_bits(x, depth) for x in v]
    if colour == 0:
        return (c[0], c[0], c[0], alpha)
    if colour == 2:
        return (*c, alpha)
    if colour == 4:
        return (c[0], c[0], c[0], c[1])
    return tuple(c)


def main():
    source, target, symbol = sys.argv[1:4]
    try:
        with open(source, "rb") as f:
            rgba = decode(f.read())
    except (OSError, IconError, zlib.error, struct.error, IndexError, TypeError, ValueError) as e:
        sys.exit(f"window icon {source}: {e}")
    rows = ",\n".join(", ".join(str(b) for b in rgba[i:i + 32]) for i in range(0, len(rgba), 32))
    with open(target, "w") as f:
        f.write("// Generated from " + source + " at build time.\n#include <cstdint>\n"
                "namespace ravelin {\n"
                f"extern const std::uint8_t {symbol}[{len(rgba)}];\n"
                f"const std::uint8_t {symbol}[{len(rgba)}] = {{\n{rows}\n}};\n"
                "}\n")


if __name__ == "__main__":
    main()
