#!/usr/bin/python3
# Writes the PDF document fuzz target's seed corpus into fuzz/corpus/document:
# the certificates of tests/data/documents whole and cut short, one with its
# cross-reference table damaged, a page of a million path segments, and forms
# nested deep and drawn many times over (both small files that ask for an
# enormous drawing). The two bombs also go to tests/data/documents, where the
# refusal tests read them. Run with the system Python:
#   /usr/bin/python3 fuzz/make_document_seeds.py
import os
import shutil
import zlib

root = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(root, "corpus", "document")
documents = os.path.join(root, "..", "tests", "data", "documents")
os.makedirs(out, exist_ok=True)


def pdf(objects):
    """A PDF of the given object bodies (1-based; 1 is the catalogue)."""
    data = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(data)


def stream(content, extra=b"", compress=True):
    if compress:
        packed = zlib.compress(content, 9)
        return (b"<< /Length %d /Filter /FlateDecode %s >>\nstream\n" % (len(packed), extra) +
                packed + b"\nendstream")
    return b"<< /Length %d %s >>\nstream\n" % (len(content), extra) + content + b"\nendstream"


def page(content_ref, resources=b"<< >>"):
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %s /Resources %s >>"
        % (content_ref, resources),
    ]


def write(name, data, also_test=False):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    if also_test:
        shutil.copy(os.path.join(out, name), os.path.join(documents, name))


# A small chart by hand: frame, grid, labels as text, one curve.
chart = bytearray(b"0.5 w 50 400 m 550 400 l 550 700 l 50 700 l h S\n")
for i in range(1, 4):
    chart += b"%d 400 m %d 700 l S\n" % (50 + 125 * i, 50 + 125 * i)
chart += b"BT /F1 10 Tf 45 385 Td (20) Tj 165 0 Td (200) Tj ET\n1 0 0 RG 1 w 50 550 m"
for i in range(1, 50):
    chart += b" %d %d l" % (50 + i * 10, 550 + (i * 7) % 40)
chart += b" S\n"
font = b"<< /Font << /F1 4 0 R >> >>"
small = pdf(page(b"5 0 R", font) + [b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                     stream(bytes(chart), compress=False)])
write("chart.pdf", small)
write("chart-truncated.pdf", small[: len(small) // 2])
damaged = bytearray(small)
at = damaged.rfind(b"xref")
damaged[at + 5: at + 40] = b"9 9\n00000x0000 99999 q \n0000000abc"
write("chart-damaged-xref.pdf", bytes(damaged))

# A million path segments on one page, in a stream of a few hundred bytes
# per thousand segments.
segments = bytearray()
for i in range(1_000_000):
    if i % 1000 == 0:
        segments += b"S\n100 100 m\n"
    segments += b"%d %d l\n" % (100 + i % 400, 100 + (i * 7) % 600)
segments += b"S\n"
write("bomb-segments.pdf", pdf(page(b"4 0 R") + [stream(bytes(segments))]), also_test=True)

# Forms nested ten deep, each drawing the one below ten times: ten billion
# paths from a file of a few kilobytes.
depth = 10
objects = page(b"4 0 R", b"<< /XObject << /X%d %d 0 R >> >>" % (depth, 4 + depth))
objects.append(stream(b"/X%d Do\n" % depth, compress=False))
for level in range(1, depth + 1):
    if level == 1:
        body = b"0 0 m 10 10 l 20 0 l S"
        resources = b"<< >>"
    else:
        body = b" ".join(b"q 1 0 0 1 %d 0 cm /X%d Do Q" % (k, level - 1) for k in range(10))
        resources = b"<< /XObject << /X%d %d 0 R >> >>" % (level - 1, 4 + level - 1)
    objects.append(stream(body, b"/Type /XObject /Subtype /Form /BBox [0 0 600 800] "
                          b"/Resources " + resources, compress=False))
write("bomb-forms.pdf", pdf(objects), also_test=True)

for name in sorted(os.listdir(documents)):
    if name.endswith(".pdf") and not name.startswith("bomb-"):
        data = open(os.path.join(documents, name), "rb").read()
        write(name, data)
        if name.startswith("mpl_certificate"):
            write(name[:-4] + "-truncated.pdf", data[: len(data) * 2 // 3])
