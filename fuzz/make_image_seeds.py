#!/usr/bin/python3
# Writes the image fuzz target's seed corpus into fuzz/corpus/image: per
# format a small chart, the same file cut short, and a decompression bomb (a
# small file that asks for a huge picture: one over the pixel limit, refused
# from its header, and one within it that does decode). Plus the chart images
# of tests/data drawn by matplotlib. Run with the system Python (Pillow):
#   /usr/bin/python3 fuzz/make_image_seeds.py
import gzip
import io
import math
import os
import shutil
import struct

from PIL import Image, ImageDraw

root = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(root, "corpus", "image")
os.makedirs(out, exist_ok=True)


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def chart(mode="RGB"):
    image = Image.new("RGB", (160, 100), "white")
    draw = ImageDraw.Draw(image)
    for x in range(10, 160, 30):
        draw.line([(x, 5), (x, 95)], fill="#CCCCCC")
    for y in range(5, 100, 18):
        draw.line([(10, y), (155, y)], fill="#CCCCCC")
    draw.rectangle([10, 5, 155, 95], outline="black")
    points = [(x, 50 + 25 * math.sin(x / 20)) for x in range(10, 156)]
    draw.line(points, fill="#1946C8", width=2)
    return image.convert(mode)


def encoded(image, fmt, **options):
    buffer = io.BytesIO()
    image.save(buffer, fmt, **options)
    return buffer.getvalue()


def cut(data):
    return data[: len(data) * 3 // 5]


small = {
    "png": encoded(chart(), "PNG"),
    "jpg": encoded(chart(), "JPEG", quality=80),
    "bmp": encoded(chart(), "BMP"),
    "gif": encoded(chart("P"), "GIF"),
    "tif": encoded(chart(), "TIFF", compression="tiff_deflate"),
    "webp": encoded(chart(), "WEBP"),
}
for ext, data in small.items():
    write("chart." + ext, data)
    write("truncated." + ext, cut(data))

# Within the limit: 4000 x 4000 of one colour, a few kilobytes that decode to
# 64 MB of pixels.
flat = Image.new("1", (4000, 4000), 1)
write("bomb-within.png", encoded(flat, "PNG", optimize=True))
write("bomb-within.tif", encoded(flat, "TIFF", compression="tiff_deflate"))
write("bomb-within.gif", encoded(flat.convert("P"), "GIF"))
write("bomb-within.jpg", encoded(flat.convert("L"), "JPEG", quality=10))


def png_chunk(kind, body):
    crc = __import__("zlib").crc32(kind + body) & 0xFFFFFFFF
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


# Over the limit: 20000 x 20000 one-bit rows of zeros, compressed.
import zlib

rows = zlib.compress((b"\0" + b"\0" * 2500) * 20000, 9)
write(
    "bomb-over.png",
    b"\x89PNG\r\n\x1a\n"
    + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 1, 0, 0, 0, 0))
    + png_chunk(b"IDAT", rows)
    + png_chunk(b"IEND", b""),
)


def with_size(data, at, fmt, width, height):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, *((height, width) if fmt.startswith(">") else (width, height)))
    return bytes(data)


# JPEG: the small chart with its frame header claiming 20000 x 20000.
jpeg = small["jpg"]
sof = jpeg.find(b"\xff\xc0")
write("bomb-over.jpg", with_size(jpeg, sof + 5, ">HH", 20000, 20000))
# GIF: the logical screen and the image both claim 20000 x 20000.
gif = bytearray(small["gif"])
struct.pack_into("<HH", gif, 6, 20000, 20000)
descriptor = gif.find(b"\x2c", 13 + 3 * 256 if gif[10] & 0x80 else 13)
struct.pack_into("<HH", gif, descriptor + 5, 20000, 20000)
write("bomb-over.gif", bytes(gif))
# TIFF: one-bit 20000 x 20000 of zeros, deflated.
write(
    "bomb-over.tif",
    encoded(Image.new("1", (20000, 20000), 0), "TIFF", compression="tiff_deflate"),
)


# BMP: run-length coded 8-bit rows, each four runs of 250 and an end of line.
def rle_bmp(width, height, rows):
    palette = b"\xff\xff\xff\x00" + b"\x00\x00\x00\x00" * 255
    header_size = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(rows), 2835, 2835, 256, 0)
    return (
        b"BM"
        + struct.pack("<IHHI", header_size + len(rows), 0, 0, header_size)
        + info
        + palette
        + rows
    )


line = b"\xfa\x00" * 4 + b"\x00\x00"
write("bomb-within.bmp", rle_bmp(1000, 4000, line * 4000 + b"\x00\x01"))
write("bomb-over.bmp", rle_bmp(20000, 20000, line * 16 + b"\x00\x01"))
write("truncated-rle.bmp", rle_bmp(1000, 4000, line * 100))

# SVG: the matplotlib chart of tests/data, cut short, compressed, and bombs.
svg = open(os.path.join(root, "..", "tests", "data", "images", "chart.svg"), "rb").read()
shutil.copy(os.path.join(root, "..", "tests", "data", "images", "chart.gif"), out + "/matplotlib.gif")
write("chart.svg", svg)
write("truncated.svg", cut(svg))
write("chart.svgz", gzip.compress(svg, 9, mtime=0))
write("truncated.svgz", cut(gzip.compress(svg, 9, mtime=0)))
head = (
    b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
    b'width="100" height="100"><defs><rect id="a0" width="1" height="1"/>'
)
laughs = head
for level in range(1, 10):
    laughs += b'<g id="a%d">' % level + b'<use xlink:href="#a%d"/>' % (level - 1) * 10 + b"</g>"
laughs += b'</defs><use xlink:href="#a9"/></svg>'
write("bomb-use.svg", laughs)
write("bomb-over.svg", svg.replace(b'width="400" height="240"', b'width="40000" height="24000"', 1))
padding = b"<!-- " + b" " * (24 << 20) + b" -->"
write("bomb-text.svgz", gzip.compress(svg.replace(b"</svg>", padding + b"</svg>"), 9, mtime=0))
deep = head + b"</defs>" + b"<g>" * 2000 + b'<rect width="1" height="1"/>' + b"</g>" * 2000 + b"</svg>"
write("bomb-deep.svgz", gzip.compress(deep, 9, mtime=0))
