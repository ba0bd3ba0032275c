"""What happens to a chart between the plotting program and the digitizer:
printed and scanned (turned, scaled to the scanner's resolution, blurred,
unevenly lit, grey, JPEG) or photographed on a table (a homography onto a
darker background, a shadow, uneven light, blur, JPEG).

Every step that moves pixels says where with a 3 x 3 matrix on pixel
coordinates ((0,0) the centre of the top-left pixel, y down), and the
matrices compose, so a point of the plotting program's own image has its
place in the final one exactly.
"""
import io

import numpy as np
from PIL import Image
from scipy import ndimage


def translation(dx, dy):
    return np.array([[1.0, 0, dx], [0, 1.0, dy], [0, 0, 1.0]])


def rotation_about(angle_degrees, cx, cy):
    # Counter-clockwise on the page as seen (y down, so the sign flips).
    a = np.radians(angle_degrees)
    c, s = np.cos(a), np.sin(a)
    turn = np.array([[c, s, 0], [-s, c, 0], [0, 0, 1.0]])
    return translation(cx, cy) @ turn @ translation(-cx, -cy)


def scaling(s):
    # Pixel edges map to pixel edges: u + 0.5 = s (x + 0.5).
    return np.array([[s, 0, 0.5 * s - 0.5], [0, s, 0.5 * s - 0.5], [0, 0, 1.0]])


def apply(matrix, x, y):
    p = matrix @ np.array([x, y, 1.0])
    return p[0] / p[2], p[1] / p[2]


def homography_from(src, dst):
    """The matrix taking the four points src to dst (direct linear transform)."""
    rows = []
    for (x, y), (u, v) in zip(src, dst):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y, -u])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y, -v])
    _, _, vt = np.linalg.svd(np.array(rows, dtype=float))
    h = vt[-1].reshape(3, 3)
    return h / h[2, 2]


def warp(image, matrix, width, height, fill):
    """Samples `image` (H x W x 3 floats) through the inverse of `matrix`."""
    inverse = np.linalg.inv(matrix)
    v, u = np.mgrid[0:height, 0:width].astype(float)
    w = inverse[2, 0] * u + inverse[2, 1] * v + inverse[2, 2]
    x = (inverse[0, 0] * u + inverse[0, 1] * v + inverse[0, 2]) / w
    y = (inverse[1, 0] * u + inverse[1, 1] * v + inverse[1, 2]) / w
    out = np.empty((height, width, image.shape[2]))
    for c in range(image.shape[2]):
        out[..., c] = ndimage.map_coordinates(image[..., c], [y, x], order=1, mode="constant",
                                              cval=fill[c])
    return out


class Chain:
    """An image on its way through the degradations, with its matrix."""

    def __init__(self, rgb):
        self.image = np.asarray(rgb, dtype=float)[..., :3].copy()
        self.matrix = np.eye(3)
        self.steps = []
        self.jpeg = None
        self.gray = False

    @property
    def size(self):
        return self.image.shape[1], self.image.shape[0]

    def turn(self, degrees):
        width, height = self.size
        m = rotation_about(degrees, (width - 1) / 2, (height - 1) / 2)
        self.image = warp(self.image, m, width, height, (255, 255, 255))
        self.matrix = m @ self.matrix
        self.steps.append("turned %g degrees" % degrees)
        return self

    def scale(self, s):
        width, height = self.size
        out_w, out_h = int(round(width * s)), int(round(height * s))
        # The exact factor the rounded size gives, per axis.
        sx, sy = out_w / width, out_h / height
        picture = Image.fromarray(np.clip(self.image, 0, 255).astype(np.uint8))
        self.image = np.asarray(picture.resize((out_w, out_h), Image.LANCZOS), dtype=float)
        m = np.array([[sx, 0, 0.5 * sx - 0.5], [0, sy, 0.5 * sy - 0.5], [0, 0, 1.0]])
        self.matrix = m @ self.matrix
        self.steps.append("scaled by %.4g" % s)
        return self

    def blur(self, sigma):
        for c in range(3):
            self.image[..., c] = ndimage.gaussian_filter(self.image[..., c], sigma)
        self.steps.append("blurred (sigma %g px)" % sigma)
        return self

    def light(self, strength, seed=1):
        """Uneven light: a slope across the page and a darker corner."""
        height, width = self.image.shape[:2]
        v, u = np.mgrid[0:height, 0:width].astype(float)
        u /= width
        v /= height
        rng = np.random.default_rng(seed)
        angle = rng.uniform(0, 2 * np.pi)
        slope = (np.cos(angle) * (u - 0.5) + np.sin(angle) * (v - 0.5))
        vignette = (u - 0.5) ** 2 + (v - 0.5) ** 2
        field = 1 - strength * (0.5 + slope) - 0.6 * strength * vignette
        self.image *= field[..., None]
        self.steps.append("lit unevenly (%g)" % strength)
        return self

    def tint(self, rgb):
        self.image *= np.array(rgb, dtype=float)[None, None, :] / 255
        self.steps.append("paper tinted")
        return self

    def grayscale(self):
        g = self.image @ np.array([0.299, 0.587, 0.114])
        self.image = np.repeat(g[..., None], 3, axis=2)
        self.gray = True
        self.steps.append("grey")
        return self

    def noise(self, amount, seed=7):
        rng = np.random.default_rng(seed)
        self.image += rng.normal(0, amount, self.image.shape[:2])[..., None]
        self.steps.append("noise %g" % amount)
        return self

    def photo(self, tilt, yaw, roll, seed=3):
        """The page photographed lying on a table: a camera tilted `tilt`
        degrees from straight above (keystone), turned `yaw` about the page's
        vertical and rolled `roll` in the picture; the table darker than the
        page, a soft shadow over one side, the light falling off."""
        width, height = self.size
        # The page's corners as points of a plane in space, centred.
        corners = np.array([[0, 0], [width - 1, 0], [width - 1, height - 1], [0, height - 1]],
                           dtype=float)
        centred = corners - [(width - 1) / 2, (height - 1) / 2]
        t, y, r = np.radians([tilt, yaw, roll])
        rx = np.array([[1, 0, 0], [0, np.cos(t), -np.sin(t)], [0, np.sin(t), np.cos(t)]])
        ry = np.array([[np.cos(y), 0, np.sin(y)], [0, 1, 0], [-np.sin(y), 0, np.cos(y)]])
        rz = np.array([[np.cos(r), -np.sin(r), 0], [np.sin(r), np.cos(r), 0], [0, 0, 1]])
        distance = 1.6 * width
        projected = []
        for px, py in centred:
            p = rz @ ry @ rx @ np.array([px, py, 0.0]) + [0, 0, distance]
            projected.append((distance * p[0] / p[2], distance * p[1] / p[2]))
        projected = np.array(projected)
        # The table around the page: the page fills about 80 % of the picture.
        margin = 0.12 * width
        low = projected.min(axis=0)
        high = projected.max(axis=0)
        out_w = int(round(high[0] - low[0] + 2 * margin))
        out_h = int(round(high[1] - low[1] + 2 * margin))
        dst = projected - low + margin
        m = homography_from(corners, dst)
        table = (96, 78, 60)
        page = warp(self.image, m, out_w, out_h, (-1, -1, -1))
        outside = page[..., 0] < 0
        rng = np.random.default_rng(seed)
        grain = ndimage.gaussian_filter(rng.normal(0, 1, (out_h, out_w)), 3) * 40
        for c in range(3):
            channel = page[..., c]
            channel[outside] = table[c] + grain[outside]
        # A soft shadow (the photographer's) over one side, and light falling off.
        v, u = np.mgrid[0:out_h, 0:out_w].astype(float)
        shadow = np.zeros((out_h, out_w))
        shadow[(u - 0.15 * out_w) ** 2 / (0.35 * out_w) ** 2
               + (v - 1.0 * out_h) ** 2 / (0.45 * out_h) ** 2 < 1] = 1
        shadow = ndimage.gaussian_filter(shadow, 0.04 * out_w)
        light = 1.02 - 0.22 * ((u / out_w - 0.7) ** 2 + (v / out_h - 0.3) ** 2)
        page *= (light * (1 - 0.35 * shadow))[..., None]
        # Warm light.
        page *= np.array([1.0, 0.97, 0.9])[None, None, :]
        self.image = page
        self.matrix = m @ self.matrix
        self.steps.append("photographed (tilt %g, yaw %g, roll %g degrees)" % (tilt, yaw, roll))
        return self

    def save(self, path, quality=None):
        data = np.clip(np.round(self.image), 0, 255).astype(np.uint8)
        picture = Image.fromarray(data[..., 0] if self.gray else data,
                                  "L" if self.gray else "RGB")
        if quality is None:
            picture.save(path, optimize=True)
        else:
            buffer = io.BytesIO()
            picture.save(buffer, "JPEG", quality=quality)
            with open(path, "wb") as out:
                out.write(buffer.getvalue())
            self.steps.append("JPEG quality %d" % quality)
