"""Prints what a frame costs through the package and through Pillow, on one FLIC file.

    PYTHONPATH=build/gcc/python FLIC_READER_MODULE=build/gcc/libflicreader.so \
        python3 python/benchmarks/frame_cost.py ../shared/flic/real/a.fli

Each figure is the best of five passes over every frame, in microseconds a frame.
"""

import sys
import time

import flic
import flic.pillow


def best_of(passes, run):
    best = None
    for _ in range(passes):
        start = time.perf_counter()
        frames = run()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best * 1e6 / frames


def package(path, work):
    def run():
        with flic.open(path) as animation:
            for frame in animation:
                work(frame)
            return len(animation)
    return run


def pillow(path, work):
    from PIL import Image, ImageSequence

    def run():
        with Image.open(path) as image:
            count = 0
            for frame in ImageSequence.Iterator(image):
                work(frame)
                count += 1
            return count
    return run


def main():
    path = sys.argv[1]
    flic.pillow.register()
    cases = [
        ("flic: indices and palette", package(path, lambda frame: None)),
        ("flic: + rgb()", package(path, lambda frame: frame.rgb())),
    ]
    try:
        import numpy  # noqa: F401
        cases.append(("flic: + rgb_array()", package(path, lambda frame: frame.rgb_array())))
    except ImportError:
        pass
    cases += [
        ("Pillow: seek and load", pillow(path, lambda frame: frame.load())),
        ("Pillow: + convert('RGB')", pillow(path, lambda frame: frame.convert("RGB"))),
    ]
    with flic.open(path) as animation:
        print(f"{path}: {animation.width} x {animation.height}, {len(animation)} frames")
    for name, run in cases:
        print(f"  {name:28} {best_of(5, run):8.1f} us a frame")


if __name__ == "__main__":
    main()
