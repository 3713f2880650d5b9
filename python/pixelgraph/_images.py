"""Image files for the command `python3 -m pixelgraph segment`: opened for reading by strips of
columns (.npy and uncompressed .tif memory-mapped, so that a process reads only the columns it
asks for), and the segments drawn over an image as pixelgraph_demo draws them."""
import os

import numpy as np

READABLE = (".npy", ".png", ".jpg", ".jpeg", ".tif", ".tiff")
WRITABLE = (".npy", ".png")

# pixelgraph_demo's colours, one per segment number modulo 10.
_PALETTE = np.array([[0.90, 0.10, 0.10], [0.10, 0.60, 0.95], [1.00, 0.80, 0.00],
                     [0.20, 0.75, 0.25], [0.70, 0.30, 0.90], [1.00, 0.50, 0.10],
                     [0.00, 0.80, 0.80], [0.95, 0.40, 0.70], [0.50, 0.50, 0.50],
                     [0.60, 0.40, 0.20]])


class Unusable(ValueError):
    """An image or output file that the command refuses, with a one-line reason."""


def _first_line(error):
    text = str(error).strip().splitlines()
    return text[0] if text else type(error).__name__


class Image:
    """An image file, open for reading strips of whole columns.

    ``shape`` is (M, N), ``channels`` C (1 for a grey image); ``columns(a, b)`` gives columns a
    to b - 1 as float64, M-by-(b - a) or M-by-(b - a)-by-C. .npy files and uncompressed .tif
    files are memory-mapped; .png, .jpg and compressed .tif files are decoded whole.
    """

    def __init__(self, path):
        path = os.fspath(path)
        self.path = path
        extension = os.path.splitext(path)[1].lower()
        if extension not in READABLE:
            raise Unusable(f"{path}: the image should be a .npy, .png, .jpg or .tif file")
        if not os.path.isfile(path):
            raise Unusable(f"no image file {path}")
        try:
            if extension == ".npy":
                pixels = np.load(path, mmap_mode="r", allow_pickle=False)
            elif extension in (".tif", ".tiff"):
                pixels = _tiff(path)
            else:
                pixels = _picture(path)
        except (OSError, ValueError, TypeError, EOFError, SyntaxError) as error:
            raise Unusable(f"cannot read {path} as an image: {_first_line(error)}") from None
        if pixels.dtype.kind not in "biuf":
            raise Unusable(f"{path}: the pixels should be real numbers, not {pixels.dtype}")
        if pixels.ndim not in (2, 3) or pixels.shape[0] < 2 or pixels.shape[1] < 2 or (
                pixels.ndim == 3 and pixels.shape[2] < 1):
            raise Unusable(f"{path}: the image should be M-by-N or M-by-N-by-C with M and N at "
                           f"least 2, not {'-by-'.join(map(str, pixels.shape)) or 'a scalar'}")
        self.pixels = pixels
        self.shape = pixels.shape[:2]
        self.channels = pixels.shape[2] if pixels.ndim == 3 else 1

    def columns(self, first, stop):
        return np.array(self.pixels[:, first:stop], dtype=np.float64)

    def bytes_per_pixel(self):
        return self.channels * self.pixels.dtype.itemsize


def _tiff(path):
    import tifffile

    try:
        return tifffile.memmap(path, mode="r")
    except ValueError:  # compressed or in pieces: decoded whole
        return tifffile.imread(path)


def _picture(path):
    from PIL import Image as PILImage

    with PILImage.open(path) as picture:
        if picture.mode == "1":
            picture = picture.convert("L")
        elif picture.mode not in ("L", "LA", "RGB", "RGBA", "I", "I;16", "F"):
            picture = picture.convert("RGB")
        pixels = np.asarray(picture)
    if pixels.ndim == 3 and pixels.shape[2] in (2, 4):  # the alpha channel is no colour
        pixels = pixels[:, :, : pixels.shape[2] - 1]
    return pixels[:, :, 0] if pixels.ndim == 3 and pixels.shape[2] == 1 else pixels


def available_bytes():
    """MemAvailable of this machine (Linux), or None when it cannot be read."""
    try:
        with open("/proc/meminfo") as info:
            for line in info:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return None


def output_kind(path):
    """'.npy' or '.png' for an output path whose folder exists, else Unusable."""
    path = os.fspath(path)
    extension = os.path.splitext(path)[1].lower()
    if extension not in WRITABLE:
        raise Unusable(f"{path}: the output should be a .npy file (segment numbers) or a .png "
                       f"file (the segments drawn over the image)")
    folder = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(folder) or not os.access(folder, os.W_OK):
        raise Unusable(f"{path}: cannot write into {folder}")
    return extension


def unit_rgb(image):
    """An image as M-by-N-by-3 colours from 0 to 1, as pixelgraph_demo shows it: integer types
    scaled by their range, floats as they are, grey repeated, channels past the third left out
    (two channels: the first, as grey)."""
    pixels = np.asarray(image.pixels)
    if pixels.dtype.kind in "iu":
        info = np.iinfo(pixels.dtype)
        rgb = (pixels.astype(np.float64) - info.min) / (float(info.max) - info.min)
    else:
        rgb = pixels.astype(np.float64)
    if rgb.ndim == 2:
        rgb = rgb[:, :, np.newaxis]
    if rgb.shape[2] < 3:
        rgb = rgb[:, :, :1]
    return np.broadcast_to(rgb[:, :, :3], rgb.shape[:2] + (3,))


def draw(path, rgb, labels):
    """Writes the segments in colour over the image, their borders in black, enlarged to about
    480 pixels on the longer side when smaller (pixelgraph_demo's segments.png)."""
    from PIL import Image as PILImage

    m, n = labels.shape
    overlay = 0.45 * rgb + 0.55 * _PALETTE[labels % len(_PALETTE)]
    border = np.zeros((m, n), bool)
    border[:-1, :] |= labels[:-1, :] != labels[1:, :]
    border[:, :-1] |= labels[:, :-1] != labels[:, 1:]
    overlay[border] = 0
    scale = max(1, 480 // max(m, n))
    big = np.repeat(np.repeat(overlay, scale, axis=0), scale, axis=1)
    PILImage.fromarray(np.round(255 * np.clip(big, 0, 1)).astype(np.uint8)).save(path)


def canonical(labels, k):
    """Segment numbers renumbered in the order of each segment's first pixel, column by column
    (numbers that no pixel carries last), so that equal partitions give equal files whatever
    numbering an eigensolver's vectors led to."""
    flat = np.ravel(labels, order="F")
    first = np.full(k, flat.size, np.int64)
    numbers, where = np.unique(flat, return_index=True)
    first[numbers] = where
    return renumbering(first)[labels].astype(np.int32)


def renumbering(first):
    """The new number of every segment, from the index of its first pixel."""
    order = np.argsort(first, kind="stable")
    new = np.empty(len(first), np.int64)
    new[order] = np.arange(len(first))
    return new
