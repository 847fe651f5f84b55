"""Finds which of an animation's frames a screenshot shows, pixel for pixel, and where.

    find_frame_on_screen.py SCREENSHOT.png FRAME.png...

Prints "FRAME X Y" for the first frame found whole in the screenshot (X, Y: its top-left
corner), or nothing, and exits 1, when none is.
"""
import sys

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402


def rgb_rows(path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height = pixbuf.get_width(), pixbuf.get_height()
    channels, stride, data = pixbuf.get_n_channels(), pixbuf.get_rowstride(), pixbuf.get_pixels()
    rows = []
    for y in range(height):
        row = data[y * stride: y * stride + width * channels]
        if channels == 4:
            row = b"".join(row[x * 4: x * 4 + 3] for x in range(width))
        rows.append(bytes(row))
    return width, rows


def find(screen_rows, frame_rows):
    # Look for the frame's most varied row first, then check the whole picture around it.
    anchor = max(range(len(frame_rows)), key=lambda y: len(set(frame_rows[y])))
    for y, row in enumerate(screen_rows):
        top = y - anchor
        if top < 0 or top + len(frame_rows) > len(screen_rows):
            continue
        at = row.find(frame_rows[anchor])
        while at >= 0:
            if at % 3 == 0:
                left = at
                width = len(frame_rows[0])
                if all(screen_rows[top + k][left: left + width] == frame_rows[k] for k in range(len(frame_rows))):
                    return left // 3, top
            at = row.find(frame_rows[anchor], at + 1)
    return None


def main():
    _, screen = rgb_rows(sys.argv[1])
    for frame_path in sys.argv[2:]:
        _, frame = rgb_rows(frame_path)
        where = find(screen, frame)
        if where is not None:
            print(frame_path, *where)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
