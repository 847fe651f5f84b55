"""How long a viewer is blocked in the animation iterator's advance(), on the real clock.

Plays a file as a GTK viewer does for a number of seconds: advance() with the time now, then
a wait of the delay the iterator asks for. Prints the longest single advance() and the share
of the time spent inside advance(). A figure, not a test: the machines are shared.

  python3 advance_bench.py FILE [SECONDS]
with GDK_PIXBUF_MODULE_FILE and FLIC_READER_MODULE set as for the tests.
"""
import sys
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, GLib  # noqa: E402


def time_val(seconds):
    t = GLib.TimeVal()
    t.tv_sec = int(seconds)
    t.tv_usec = int((seconds - int(seconds)) * 1_000_000)
    return t


def main():
    path = sys.argv[1]
    duration = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    animation = GdkPixbuf.PixbufAnimation.new_from_file(path)
    it = animation.get_iter(time_val(time.time()))
    start = time.monotonic()
    longest = inside = 0.0
    calls = changes = 0
    while time.monotonic() - start < duration:
        delay = it.get_delay_time()
        time.sleep((delay if delay >= 0 else 1000) / 1000)
        before = time.monotonic()
        changed = it.advance(time_val(time.time()))
        spent = time.monotonic() - before
        longest = max(longest, spent)
        inside += spent
        calls += 1
        changes += bool(changed)
    total = time.monotonic() - start
    print(f"{path}: {calls} advance() calls, {changes} changed the frame; longest {longest * 1000:.1f} ms; "
          f"{inside:.2f} s of {total:.2f} s inside advance()")


if __name__ == "__main__":
    main()
