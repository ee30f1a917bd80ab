#!/usr/bin/env python3
"""Counts the character cells in which two renderings of the same art differ.

    viewer_cells.py [--columns N] ORIGINAL PAGE...

ORIGINAL is the renderer's PNG of the art; each PAGE is its PNG of one display
file, in page order; "-" stands for a file with nothing to show. The pages are
stacked 23 rows apart, so that art row R meets row ((R-1) mod 23)+1 of page
ceil(R/23). Prints "DIFFERING COMPARED": of the cells in the union of the rows
and columns of the two pictures (with --columns, in its first N columns only),
how many are not the same pixel for pixel. A cell past the edge of a picture
counts as an all-black cell: the renderer ends a picture at its last drawn row
and a page at 80 columns, and what it leaves out would show as black on a
black screen.

Reads the PNGs the renderer writes (palette or 8-bit RGB/RGBA, any filter,
not interlaced) with the standard library alone.
"""

import struct
import sys
import zlib

CELL_WIDTH = 8  # the PC font drawn 8 pixels wide, its 9th column left out
CELL_HEIGHT = 16  # the 80x25 PC font
PAGE_ROWS = 23  # rows of art a page holds
BLACK = b"\0\0\0"


class Unreadable(Exception):
    pass


def _chunks(data, path):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Unreadable(f"{path}: not a PNG file")
    at = 8
    while at + 8 <= len(data):
        (size,) = struct.unpack(">I", data[at : at + 4])
        yield data[at + 4 : at + 8], data[at + 8 : at + 8 + size]
        at += 12 + size


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(raw, height, stride, step, path):
    """The scanlines of a decompressed image without their filter bytes."""
    if len(raw) < height * (stride + 1):
        raise Unreadable(f"{path}: image data cut short")
    lines = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        if kind == 1:
            for x in range(step, stride):
                line[x] = (line[x] + line[x - step]) & 0xFF
        elif kind == 2:
            for x in range(stride):
                line[x] = (line[x] + previous[x]) & 0xFF
        elif kind == 3:
            for x in range(stride):
                left = line[x - step] if x >= step else 0
                line[x] = (line[x] + ((left + previous[x]) >> 1)) & 0xFF
        elif kind == 4:
            for x in range(stride):
                left = line[x - step] if x >= step else 0
                up_left = previous[x - step] if x >= step else 0
                line[x] = (line[x] + _paeth(left, previous[x], up_left)) & 0xFF
        elif kind != 0:
            raise Unreadable(f"{path}: unknown PNG filter {kind}")
        lines.append(line)
        previous = line
    return lines


def _palette_tables(palette, depth):
    """For each pixel a byte of packed indices holds and each of red, green
    and blue: the table that takes the byte to that pixel's channel."""
    palette = palette.ljust(768, b"\0")
    per_byte, mask = 8 // depth, (1 << depth) - 1
    return [
        [bytes(palette[3 * ((b >> (8 - depth * (slot + 1))) & mask) + c] for b in range(256))
         for c in range(3)]
        for slot in range(per_byte)
    ]


def read_png(path):
    """The image as (width, height, scanlines), each scanline 3 bytes a pixel."""
    with open(path, "rb") as f:
        data = f.read()
    header = palette = None
    compressed = []
    for kind, body in _chunks(data, path):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            compressed.append(body)
    if header is None:
        raise Unreadable(f"{path}: no PNG header")
    width, height, depth, colour, _, _, interlace = header
    if interlace != 0:
        raise Unreadable(f"{path}: interlaced PNG")
    if colour == 3 and depth in (1, 2, 4, 8) and palette is not None:
        stride, step = (width * depth + 7) // 8, 1
    elif colour in (2, 6) and depth == 8:
        step = 3 if colour == 2 else 4
        stride = width * step
    else:
        raise Unreadable(f"{path}: PNG colour type {colour} at depth {depth}")
    lines = _unfilter(zlib.decompress(b"".join(compressed)), height, stride, step, path)
    if colour == 3:
        tables = _palette_tables(palette, depth)
        per_byte = len(tables)
        rgb_lines = []
        for line in lines:
            rgb = bytearray(3 * per_byte * stride)
            for slot, channels in enumerate(tables):
                for c, table in enumerate(channels):
                    rgb[3 * slot + c :: 3 * per_byte] = line.translate(table)
            rgb_lines.append(bytes(rgb[: 3 * width]))
    else:
        rgb_lines = []
        for line in lines:
            rgb = bytearray(3 * width)
            for c in range(3):
                rgb[c::3] = line[c::step]
            rgb_lines.append(bytes(rgb))
    return width, height, rgb_lines


class CellPicture:
    """A rendering cut into cells; cells past its edges are black."""

    def __init__(self, path):
        self.width = self.height = 0
        self.lines = []
        if path == "-":
            return
        width, height, self.lines = read_png(path)
        if width % CELL_WIDTH or height % CELL_HEIGHT:
            raise Unreadable(f"{path}: {width}x{height} pixels is not a whole number of cells")
        self.width, self.height = width // CELL_WIDTH, height // CELL_HEIGHT

    def band(self, row_index):
        """The pixel rows of cell row `row_index` (0-based), or None past the end."""
        if row_index >= self.height:
            return None
        return self.lines[row_index * CELL_HEIGHT : (row_index + 1) * CELL_HEIGHT]


def _cell(band, column_index):
    """The pixels of one cell of a band (None past the last row); black past its edges."""
    size = 3 * CELL_WIDTH
    start = size * column_index
    if band is None:
        return (BLACK * CELL_WIDTH,) * CELL_HEIGHT
    return tuple(line[start : start + size].ljust(size, b"\0") for line in band)


def count_differing(original, pages, column_limit=None):
    """(differing, compared) cells of the original against the stacked pages,
    in the first `column_limit` columns if given."""
    for number, page in enumerate(pages, 1):
        if page.height > PAGE_ROWS:
            raise Unreadable(f"page {number} shows {page.height} rows, more than {PAGE_ROWS}")
    shown_rows = (n * PAGE_ROWS + p.height for n, p in enumerate(pages) if p.height)
    rows = max(original.height, max(shown_rows, default=0))
    columns = max([original.width] + [p.width for p in pages])
    if column_limit is not None:
        columns = min(columns, column_limit)
    differing = 0
    for row_index in range(rows):
        art = original.band(row_index)
        page_index, page_row = divmod(row_index, PAGE_ROWS)
        shown = pages[page_index].band(page_row) if page_index < len(pages) else None
        if art is None and shown is None:
            continue  # black on black in both
        if art is not None and shown is not None and art == shown:
            continue
        for column_index in range(columns):
            if _cell(art, column_index) != _cell(shown, column_index):
                differing += 1
    return differing, rows * columns


def main(argv):
    args = argv[1:]
    column_limit = None
    if len(args) >= 2 and args[0] == "--columns" and args[1].isdigit() and int(args[1]) > 0:
        column_limit = int(args[1])
        args = args[2:]
    if len(args) < 2 or args[0].startswith("--"):
        print("usage: viewer_cells.py [--columns N] ORIGINAL.png PAGE.png|-...", file=sys.stderr)
        return 2
    try:
        original = CellPicture(args[0])
        pages = [CellPicture(path) for path in args[1:]]
        differing, compared = count_differing(original, pages, column_limit)
    except (OSError, zlib.error, Unreadable) as error:
        print(f"viewer_cells.py: {error}", file=sys.stderr)
        return 1
    print(differing, compared)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
