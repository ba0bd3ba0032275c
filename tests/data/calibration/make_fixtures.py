#!/usr/bin/env python3
"""Writes the calibration fixtures: one file per layout that vendors, measurement
programs and spreadsheets in other locales write, and files that are damaged
or no text at all. Run from this folder; the files are kept in the repository."""
import math
import struct
import zlib

# The same five points in every layout that reads: Hz, dB, degrees.
POINTS = [(20, -1.5, 10), (100, -0.5, 5), (1000, 0.12, 0), (10000, 1.25, -20), (20000, 2.5, -45)]


def write(name, text, end="\r\n"):
    with open(name, "wb") as f:
        f.write((end.join(text) + end).encode("latin-1"))


def comma(value):
    return repr(float(value)).rstrip("0").rstrip(".").replace(".", ",") if value % 1 else str(int(value))


def point(value):
    return repr(float(value)).rstrip("0").rstrip(".") if value % 1 else str(int(value))


# A spreadsheet saved as CSV in a German locale: semicolons, decimal commas.
write("semicolon-comma.csv", ["Freq;dB;Phase"] +
      [f"{comma(f)};{comma(l)};{comma(p)}" for f, l, p in POINTS])
# A measurement program's export in a German locale: tabs, decimal commas.
write("tab-comma.txt", ["Frequenz [Hz]\tPegel [dB]\tPhase [deg]"] +
      [f"{comma(f)}\t{comma(l)}\t{comma(p)}" for f, l, p in POINTS])
# A vendor's file written in a French locale: blanks, decimal commas.
write("space-comma.txt", ["* Fichier de calibration", "* Freq(Hz) SPL(dB) Phase(degrees)"] +
      [f"{comma(f)} {comma(l)} {comma(p)}" for f, l, p in POINTS], end="\n")
# An English spreadsheet's CSV: comma columns, decimal points.
write("comma-point.csv", ["Frequency,Level,Phase"] +
      [f"{point(f)},{point(l)},{point(p)}" for f, l, p in POINTS])
# Comma columns and nothing that tells them from decimal commas.
write("ambiguous.csv", ["20,5,10", "100,5,5", "1000,0,0", "10000,1,20", "20000,2,45"])
# A phase column in radians.
write("phase-rad.txt", ["Freq(Hz) SPL(dB) Phase(rad)"] +
      [f"{point(f)} {point(l)} {math.radians(p):.6f}" for f, l, p in POINTS], end="\n")


def damaged(name, bad):
    lines = [f"{point(f)} {point(l)} {point(p)}" for f, l, p in POINTS]
    lines[2] = bad
    with open(name, "wb") as f:
        f.write(("\n".join(lines) + "\n").encode("latin-1"))


damaged("nan-level.txt", "1000 nan 0")
damaged("inf-level.txt", "1000 -inf 0")
damaged("nul-bytes.txt", "1000 0\0\0 0")
write("one-point.txt", ["* a single point", "1000 0.12 0"], end="\n")

# A fit of a measured response written on to 100 kHz, as measurement programs
# do: far above half of any sample rate the fit falls below -200 dB.
fit = ["* Fit response, 10 Hz to 100 kHz", "* Freq(Hz) SPL(dB) Phase(degrees)"]
for k in range(0, 41):
    f = 10 * 10 ** (k / 10)
    level = -1.5 / (1 + (f / 20) ** 2) - 250 * max(0.0, math.log10(f / 24000)) / math.log10(100000 / 24000)
    if f > 30000:
        level -= 20
    fit.append(f"{f:.4f} {level:.4f} {-math.degrees(math.atan(f / 30000)):.4f}")
write("fit-response-100k.txt", fit, end="\n")

# A certificate as a PDF: object lines that read as number pairs.
pdf = ("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
       "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
       "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
       "4 0 obj\n<< /Length 44 >>\nstream\nBT /F1 12 Tf 72 712 Td (20 Hz -1.5 dB) Tj ET\nendstream\nendobj\n"
       "xref\n0 5\n0000000000 65535 f \ntrailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n0\n%%EOF\n")
with open("certificate.pdf", "wb") as f:
    f.write(pdf.encode("ascii"))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# A scan of a chart, as a tiny PNG.
raw = b"".join(b"\0" + bytes([255, 255, 255] * 4) for _ in range(4))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
with open("chart-scan.png", "wb") as f:
    f.write(png)
