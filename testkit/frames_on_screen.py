#!/usr/bin/env python3
"""Tells which frames of an animation a screenshot shows, pixel for pixel.

Usage: frames_on_screen.py FRAMES_DIR SHOT.png...
FRAMES_DIR holds frame-0001.png ... as flictool writes them. For each screenshot, prints the
numbers of the frames whose picture appears in it unscaled (frames can be identical), or
nothing when none does. Uses ImageMagick's convert for the pixels.
"""
import pathlib
import subprocess
import sys


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True,
                          capture_output=True, text=True).stdout.split()
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return int(size[0]), int(size[1]), data


def place(shot, frame):
    """Where the frame's picture stands in the screenshot, or None."""
    sw, sh, sdata = shot
    fw, fh, fdata = frame
    rows = [fdata[y * fw * 3:(y + 1) * fw * 3] for y in range(fh)]
    # The row with the most distinct colours finds the fewest false starts.
    key = max(range(fh), key=lambda y: len({rows[y][i:i + 3] for i in range(0, len(rows[y]), 3)}))
    start = sdata.find(rows[key])
    while start >= 0:
        x, y = (start // 3) % sw, (start // 3) // sw - key
        if start % 3 == 0 and x + fw <= sw and 0 <= y and y + fh <= sh and all(
                sdata[((y + r) * sw + x) * 3:((y + r) * sw + x + fw) * 3] == rows[r] for r in range(fh)):
            return x, y
        start = sdata.find(rows[key], start + 1)
    return None


def main():
    frames = [rgb(p) for p in sorted(pathlib.Path(sys.argv[1]).glob("frame-*.png"))]
    for shot_path in sys.argv[2:]:
        shot = rgb(shot_path)
        shown = [str(n) for n, frame in enumerate(frames, 1) if place(shot, frame) is not None]
        print(shot_path, " ".join(shown))


if __name__ == "__main__":
    main()
