"""The Python door against the peer a user would pick: Pillow's own FLI reader.

    PYTHONPATH=build/gcc/python FLIC_READER_MODULE=build/gcc/libflicreader.so \
        python3 bench/doors/pillow_ratio.py ../shared/flic/real/*

For each file Pillow's own reader can read: open, seek to every frame and load it, through our
plug-in and through Pillow's reader, and convert('RGB') after each load; then iterating
flic.open with the indices against stepping libflic alone. Passes alternate between the two
sides and each figure is the median of their process times, so that both meet the same load.
"""

import ctypes
import statistics
import sys
import time

from PIL import Image

import flic
import flic.pillow

PASSES = 7


def walk(path, formats, convert):
    with Image.open(path, formats=formats) as image:
        for index in range(image.n_frames):
            image.seek(index)
            image.load()
            if convert:
                image.convert("RGB")


def flic_indices(path):
    with flic.open(path) as animation:
        for frame in animation:
            frame.indices


def library_only(path):
    # The same walk through libflic's steps alone: what the module and the library cost.
    with flic.open(path) as animation:
        lib, handle = animation._lib, animation._handle
        for index in range(len(animation)):
            lib.flic_seek(handle, index + 1)


def timed(work):
    start = time.process_time()
    work()
    return time.process_time() - start


def ratio(ours, theirs):
    mine, peer = [], []
    for _ in range(PASSES):
        mine.append(timed(ours))
        peer.append(timed(theirs))
    return statistics.median(mine), statistics.median(peer)


def main():
    flic.pillow.register()
    print(f"{'file':34} {'plug-in/Pillow':>15} {'+RGB':>8} {'flic.open/libflic':>18}")
    for path in sys.argv[1:]:
        try:
            walk(path, ["FLI"], False)
            readable = True
        except Exception:
            readable = False
        name = path.rsplit("/", 1)[-1]
        walk_ratio = rgb_ratio = "-"
        if readable:
            ours, theirs = ratio(lambda: walk(path, ["FLIC"], False), lambda: walk(path, ["FLI"], False))
            walk_ratio = f"{ours / theirs:.2f}"
            ours, theirs = ratio(lambda: walk(path, ["FLIC"], True), lambda: walk(path, ["FLI"], True))
            rgb_ratio = f"{ours / theirs:.2f}"
        ours, theirs = ratio(lambda: flic_indices(path), lambda: library_only(path))
        print(f"{name:34} {walk_ratio:>15} {rgb_ratio:>8} {ours / theirs:18.2f}")


if __name__ == "__main__":
    main()
