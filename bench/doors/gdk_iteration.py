"""The GDK-Pixbuf animation against the step it is made of: each file played through its
iterator, the clock moved on by one frame's delay before every advance() so that each call
decodes one frame and writes it into the shown pixbuf, against libflic stepping the same
frames (the module's decode and the copy of its rows). Thread CPU time, the two taken in turn,
medians of 7; prints the iterator's time a frame over libflic's. Both sides pay a Python
call a frame (about a microsecond through ctypes, several through GObject introspection),
which weighs on files whose frames cost a few microseconds.

    GDK_PIXBUF_MODULE_FILE=BUILD/desktop/gdk-pixbuf/tests/environment/loaders.cache \\
    FLIC_READER_MODULE=BUILD/libflicreader.so PYTHONPATH=BUILD/python \\
        python3 bench/doors/gdk_iteration.py FILE...
"""
import statistics
import sys
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402

import flic  # noqa: E402

PASSES = 7


def time_val(microseconds):
    t = GLib.TimeVal()
    t.tv_sec = microseconds // 1_000_000
    t.tv_usec = microseconds % 1_000_000
    return t


def iterator_pass(animation, frames, delay_us, start):
    it = animation.get_iter(time_val(start))
    now = start
    begun = time.thread_time()
    for _ in range(frames):
        now += delay_us
        it.advance(time_val(now))
    return (time.thread_time() - begun) / frames


def library_pass(path, frames):
    with flic.open(path) as animation:
        lib, handle = animation._lib, animation._handle
        begun = time.thread_time()
        for _ in range(frames):
            lib.flic_advance(handle)
        return (time.thread_time() - begun) / frames


def main():
    print(f"{'file':34} {'frames':>7} {'libflic us':>11} {'GDK us':>9} {'GDK-x':>7}")
    for path in sys.argv[1:]:
        try:
            animation = GdkPixbuf.PixbufAnimation.new_from_file(path)
        except GLib.Error:
            continue  # a name the loader is not registered for
        if animation.is_static_image():
            continue
        with flic.open(path) as probe:
            frames = max(probe.whole_frames * 3, 60)
            delay_us = max(int(probe.delay_ms * 1000), 20000) + 1000
        start = 1_000_000_000_000
        gdk, ours = [], []
        for _ in range(PASSES):
            gdk.append(iterator_pass(animation, frames, delay_us, start))
            ours.append(library_pass(path, frames))
        g, o = statistics.median(gdk), statistics.median(ours)
        name = path.rsplit("/", 1)[-1]
        print(f"{name:34} {frames:7d} {o * 1e6:11.2f} {g * 1e6:9.2f} {g / o:6.2f}x")


if __name__ == "__main__":
    main()
