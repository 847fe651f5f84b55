"""The loader inside GdkPixbuf, as GTK programs use it, on the sample files and the fixtures.

Run by CTest with GDK_PIXBUF_MODULE_FILE naming a loader cache that holds only the built
loader, XDG_DATA_HOME a folder with the FLIC file type installed, FLIC_READER_MODULE the built
module, FLIC_SHARED_DIR the sample files and FLIC_FIXTURES the files the test writer made.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import gi

gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

SHARED = Path(os.environ.get("FLIC_SHARED_DIR", "../shared/flic"))
FIXTURES = Path(os.environ["FLIC_FIXTURES"])
MINIMUM_DELAY_MS = 10


def require_shared(test):
    if not SHARED.is_dir():
        if os.environ.get("CI") == "true":
            test.fail(f"sample files missing at {SHARED}")
        test.skipTest(f"sample files not found at {SHARED}; place the shared folder beside the project")


def golden():
    with open(SHARED / "golden.json") as f:
        return json.load(f)["files"]


def rgb_md5(pixbuf):
    """MD5 of the picture as RGB24, rows back to back, as golden.json gives it."""
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    channels = pixbuf.get_n_channels()
    data = pixbuf.get_pixels()
    digest = hashlib.md5()
    for y in range(height):
        row = data[y * stride: y * stride + width * channels]
        if channels == 4:
            row = b"".join(row[x * 4: x * 4 + 3] for x in range(width))
        digest.update(row)
    return digest.hexdigest()


def time_val(ms):
    """A GTimeVal of ms milliseconds (fractions kept to the microsecond)."""
    t = GLib.TimeVal()
    t.tv_sec, t.tv_usec = divmod(round(ms * 1000), 1_000_000)
    return t


def exact_delay_ms(path):
    """A frame's time as the header gives it: FLC in milliseconds, FLI in 1/70 s, unrounded."""
    head = path.read_bytes()[:20]
    speed = int.from_bytes(head[16:20], "little")
    if head[4:6] == b"\x11\xaf":
        return (speed & 0xFFFF) * 1000 / 70
    return speed


def shown_at(animation, moments_ms, start_ms=1_000_000):
    """The frame an iterator started at start_ms shows at each moment (in increasing order)."""
    it = animation.get_iter(time_val(start_ms))
    sums = []
    for moment in moments_ms:
        it.advance(time_val(start_ms + moment))
        sums.append(rgb_md5(it.get_pixbuf()))
    return sums


def played(animation, steps, start_ms=1_000_000):
    """Frames an iterator shows on a simulated clock, each after its own delay, and the delays."""
    it = animation.get_iter(time_val(start_ms))
    now = start_ms
    sums, delays = [], []
    for _ in range(steps):
        sums.append(rgb_md5(it.get_pixbuf()))
        delay = it.get_delay_time()
        delays.append(delay)
        if delay < 0:
            now += 1000
        else:
            now += delay
        it.advance(time_val(now))
    return sums, delays


def counting_md5(width, height, frame=0):
    """MD5 of frame `frame` of a counting animation (testkit/fixture_files.h) as RGB24: pixel i
    holds (i + 40 * frame) & 255, and palette byte j is (7 * j) & 255."""
    colours = bytes((7 * j) & 255 for j in range(768))
    cycle = b"".join(colours[((i + 40 * frame) & 255) * 3:][:3] for i in range(256))
    pixels = width * height
    return hashlib.md5((cycle * (pixels // 256 + 1))[:pixels * 3]).hexdigest()


def real_files():
    return sorted(p for p in (SHARED / "real").iterdir() if p.is_file())


class RealFiles(unittest.TestCase):
    def setUp(self):
        require_shared(self)
        self.golden = golden()

    def test_file_info_names_the_format_and_size(self):
        for path in real_files():
            with self.subTest(path.name):
                fmt, width, height = GdkPixbuf.Pixbuf.get_file_info(str(path))
                self.assertIsNotNone(fmt, "not recognised")
                self.assertEqual(fmt.get_name(), "flic")
                info = self.golden[path.name]
                self.assertEqual((width, height), (info["width"], info["height"]))

    def test_new_from_file_is_frame_one(self):
        for path in real_files():
            with self.subTest(path.name):
                pixbuf = GdkPixbuf.Pixbuf.new_from_file(str(path))
                self.assertFalse(pixbuf.get_has_alpha())
                self.assertEqual(rgb_md5(pixbuf), self.golden[path.name]["rgb24_md5"][0])

    def test_animation_plays_every_frame_then_frames_one_and_two(self):
        # Stepped by the delays the iterator asks for, as GTK viewers step, every frame comes
        # in turn and two loops last two of the file's loops, the rounding carried.
        for path in real_files():
            with self.subTest(path.name):
                info = self.golden[path.name]
                sums = info["rgb24_md5"]
                animation = GdkPixbuf.PixbufAnimation.new_from_file(str(path))
                self.assertEqual(animation.is_static_image(), len(sums) == 1)
                if len(sums) == 1:
                    shown, delays = played(animation, 3)
                    self.assertEqual((shown, set(delays)), (sums * 3, {-1}))
                    continue
                delay = exact_delay_ms(path) or MINIMUM_DELAY_MS
                if delay < MINIMUM_DELAY_MS:
                    continue  # stepped over between ticks: see the SUN.CEL case
                shown, delays = played(animation, 2 * len(sums) + 2)
                self.assertEqual(shown, sums * 2 + sums[:2])
                self.assertLess(abs(sum(delays[:2 * len(sums)]) - 2 * len(sums) * delay), 1)
                self.assertLessEqual(max(delays) - min(delays), 1)

    def test_each_frame_at_the_middle_of_its_time_over_two_loops(self):
        for name in ["a.fli", "ANN2.FLI", "2422.flc"]:
            with self.subTest(name):
                path = SHARED / "real" / name
                sums = self.golden[name]["rgb24_md5"]
                delay = exact_delay_ms(path)
                animation = GdkPixbuf.PixbufAnimation.new_from_file(str(path))
                moments = [(k + 0.5) * delay for k in range(2 * len(sums))]
                self.assertEqual(shown_at(animation, moments), sums * 2)
                # A viewer that ticks late, by more one time and less the next, still lands on
                # the frame of each moment: the time between a frame's moment and the tick is
                # not lost.
                late = [(k + (0.9 if k % 2 else 0.1)) * delay for k in range(2 * len(sums))]
                self.assertEqual(shown_at(animation, late), sums * 2)

    def test_frames_shorter_than_a_tick_are_stepped_over_when_their_time_has_passed(self):
        path = SHARED / "real" / "SUN.CEL"
        sums = self.golden["SUN.CEL"]["rgb24_md5"]
        delay = exact_delay_ms(path)
        self.assertLess(delay, MINIMUM_DELAY_MS)
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(path))
        moments = [3, 12, 16.5, 29, 41, 44, 58, 73, 90, 101, 118, 131, 140]
        self.assertEqual(shown_at(animation, moments), [sums[int(m // delay) % len(sums)] for m in moments])

    def test_loader_fed_in_small_pieces(self):
        for path in real_files():
            with self.subTest(path.name):
                data = path.read_bytes()
                info = self.golden[path.name]
                # Found by its content, as viewers find it.
                loader = GdkPixbuf.PixbufLoader()
                for start in range(0, len(data), 97):
                    loader.write(data[start: start + 97])
                loader.close()
                self.assertEqual(loader.get_format().get_name(), "flic")
                self.assertEqual(rgb_md5(loader.get_pixbuf()), info["rgb24_md5"][0])
                self.assertEqual(loader.get_animation().is_static_image(), info["frames"] == 1)
                # Asked for by name, the loader gets the pieces at once and tells the size
                # from the header, before the frames have come.
                loader = GdkPixbuf.PixbufLoader.new_with_type("flic")
                told = []
                loader.connect("size-prepared", lambda _l, w, h: told.append((w, h)))
                loader.write(data[:11])
                self.assertEqual(told, [])
                loader.write(data[11:13])
                self.assertEqual(told, [(info["width"], info["height"])])
                loader.write(data[13:])
                loader.close()
                self.assertEqual(rgb_md5(loader.get_pixbuf()), info["rgb24_md5"][0])

    def test_loader_tells_frame_one_before_the_rest_arrives(self):
        # A thumbnailer stops feeding once the animation is there and its first frame is not
        # the one still loading; the animation plays in full once all the bytes are in.
        for name in ["a.fli", "2422.flc", "ANN2.FLI"]:
            with self.subTest(name):
                data = (SHARED / "real" / name).read_bytes()
                sums = self.golden[name]["rgb24_md5"]
                loader = GdkPixbuf.PixbufLoader.new_with_type("flic")
                fed = 0
                while fed < len(data) and loader.get_animation() is None:
                    loader.write(data[fed: fed + 4096])
                    fed += 4096
                self.assertLess(fed, len(data), "told before the end")
                early = loader.get_animation()
                self.assertFalse(early.get_iter(None).on_currently_loading_frame())
                self.assertEqual(rgb_md5(loader.get_pixbuf()), sums[0])
                waiting = early.get_iter(time_val(0))
                self.assertFalse(waiting.advance(time_val(10_000)), "frame 1 stays while the rest comes")
                loader.write(data[fed:])
                loader.close()
                self.assertIs(loader.get_animation(), early)
                shown, _ = played(early, len(sums) + 1)
                self.assertEqual(shown, sums + sums[:1])

    def test_stream_without_a_file_name(self):
        with tempfile.TemporaryDirectory() as scratch:
            for path in real_files():
                with self.subTest(path.name):
                    copy = Path(scratch) / "animation"
                    shutil.copyfile(path, copy)
                    fmt, _, _ = GdkPixbuf.Pixbuf.get_file_info(str(copy))
                    self.assertEqual(fmt and fmt.get_name(), "flic", "recognised by content")
                    stream = Gio.File.new_for_path(str(copy)).read(None)
                    pixbuf = GdkPixbuf.Pixbuf.new_from_stream(stream, None)
                    self.assertEqual(rgb_md5(pixbuf), self.golden[path.name]["rgb24_md5"][0])

    def test_capital_f_names_are_flic_by_content_and_fortran_stays_fortran(self):
        with tempfile.TemporaryDirectory() as scratch:
            fortran = Path(scratch) / "hello.F"
            fortran.write_text("      PROGRAM HELLO\n      PRINT *, 'HI'\n      END\n")
            flic = Path(scratch) / "UNTITLED.F"
            shutil.copyfile(SHARED / "real" / "UNTITLED.F", flic)
            for path, expected in [(flic, "video/x-flic"), (fortran, "text/x-fortran")]:
                with self.subTest(path.name):
                    info = Gio.File.new_for_path(str(path)).query_info("standard::content-type", 0, None)
                    self.assertEqual(info.get_content_type(), expected)

    def test_scaled_on_request(self):
        path = SHARED / "real" / "2422.flc"
        pixbuf = GdkPixbuf.Pixbuf.new_from_file_at_size(str(path), 64, 64)
        self.assertEqual((pixbuf.get_width(), pixbuf.get_height()), (64, 40))


class Playback(unittest.TestCase):
    """Delays and a frame that cannot be decoded, on files the test writer made."""

    def test_no_delay_plays_at_the_minimum_and_others_at_their_own(self):
        # 14 ms, FLI's shortest delay, is above the minimum and keeps its speed.
        for name, expected in [("speed-0.flc", MINIMUM_DELAY_MS), ("speed-14.flc", 14), ("speed-40.flc", 40)]:
            with self.subTest(name):
                animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / name))
                shown, delays = played(animation, 5)
                self.assertEqual(len(set(shown[:3])), 3, "three different frames")
                self.assertEqual(shown[3:], shown[:2])
                self.assertEqual(set(delays), {expected})

    def test_a_delay_under_the_minimum_keeps_its_pace_by_stepping_over_frames(self):
        frames, _ = played(GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "speed-40.flc")), 3)
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "speed-5.flc"))
        shown, delays = played(animation, 4)
        self.assertEqual(set(delays), {MINIMUM_DELAY_MS})
        self.assertEqual(shown, [frames[0], frames[2], frames[1], frames[0]], "every 10 ms two frames of 5 ms")

    def test_time_between_frames_and_whole_rounds_missed(self):
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "speed-40.flc"))
        frames, _ = played(animation, 3)
        it = animation.get_iter(time_val(0))
        self.assertFalse(it.advance(time_val(39)), "not yet due")
        self.assertEqual(rgb_md5(it.get_pixbuf()), frames[0])
        self.assertTrue(it.advance(time_val(40)))
        self.assertEqual(rgb_md5(it.get_pixbuf()), frames[1])
        # 3 rounds of 120 ms and one frame more later: frame 3, without decoding the rounds.
        it.advance(time_val(40 + 360 + 40))
        self.assertEqual(rgb_md5(it.get_pixbuf()), frames[2])
        self.assertFalse(it.advance(time_val(10)), "a clock set back changes nothing")
        self.assertEqual(rgb_md5(it.get_pixbuf()), frames[2])

    def test_a_frame_that_cannot_be_decoded_ends_the_animation_before_it(self):
        good, _ = played(GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "speed-40.flc")), 2)
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "frame-3-broken.flc"))
        shown, delays = played(animation, 5)
        self.assertEqual(shown, [good[0], good[1], good[1], good[1], good[1]])
        self.assertEqual(delays, [40, 40, -1, -1, -1], "frame 2 then stays for ever")


    def test_frames_dearer_than_their_time_slow_down_and_leave_the_viewer_time(self):
        # Each frame costs tens of ms to decode; the clock is a second further at each advance
        # (200 frames due). Each advance shows the next frame or so, not the one due, and asks
        # for as long as it worked before the next: more than the shortest delay, as a frame and
        # its 48 MB picture take longer than that.
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "costly-numbered-frames-4096.flc"))
        it = animation.get_iter(time_val(0))
        it.advance(time_val(1000))  # opens the file too
        shown = it.get_pixbuf().get_pixels()[0]
        for step in range(2, 6):
            self.assertTrue(it.advance(time_val(step * 1000)))
            number = it.get_pixbuf().get_pixels()[0]
            self.assertIn(number - shown, (1, 2), f"advance {step}: frame {shown} to {number}")
            self.assertGreater(it.get_delay_time(), MINIMUM_DELAY_MS, f"advance {step}")
            shown = number

    def test_a_cut_file_of_short_frames_plays_to_its_last_whole_frame(self):
        # Two frames of 5 ms each 10 ms: frames 3 and then 4, the last whole one, where it stays.
        frames = [counting_md5(12, 9, k) for k in range(4)]
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "cut-in-frame-5-speed-5.flc"))
        self.assertEqual(played(animation, 4), ([frames[0], frames[2], frames[3], frames[3]], [10, 10, -1, -1]))

    def test_a_frame_1_larger_than_one_read_is_the_picture(self):
        # 640 x 480 whose frame 1 is about 300 KB: GdkPixbuf hands the loader 64 KiB at a time.
        path = FIXTURES / "large-frame-1.flc"
        self.assertEqual(rgb_md5(GdkPixbuf.Pixbuf.new_from_file(str(path))), counting_md5(640, 480))
        animation = GdkPixbuf.PixbufAnimation.new_from_file(str(path))
        self.assertEqual(rgb_md5(animation.get_static_image()), counting_md5(640, 480))

    def test_container_layouts_give_whole_frames_only(self):
        good, _ = played(GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / "speed-40.flc")), 3)
        cases = [
            ("cut-in-frame-3.flc", [good[0], good[1], good[1], good[1]], [40, 40, -1, -1]),
            ("prefix-oframe1-0.flc", good + good[:1], [40, 40, 40, 40]),
            ("ring-frame-missing.flc", good + good[:1], [40, 40, 40, 40]),
            ("extra-records.flc", good[:2] * 2, [40, 40, 40, 40]),
        ]
        for name, frames, delays in cases:
            with self.subTest(name):
                animation = GdkPixbuf.PixbufAnimation.new_from_file(str(FIXTURES / name))
                self.assertEqual(played(animation, 4), (frames, delays))


class BadInput(unittest.TestCase):
    def assert_refused(self, path, message):
        with self.assertRaises(GLib.Error) as caught:
            GdkPixbuf.Pixbuf.new_from_file(str(path))
        self.assertEqual(caught.exception.domain, "gdk-pixbuf-error-quark")
        self.assertIn(message, caught.exception.message)
        loader = GdkPixbuf.PixbufLoader.new_with_type("flic")
        data = path.read_bytes()
        with self.assertRaises(GLib.Error):
            for start in range(0, len(data), 50):
                loader.write(data[start: start + 50])
            loader.close()

    def test_fixtures_give_clear_errors(self):
        cases = [
            ("not-flic.flc", "FLIC: not a FLIC animation"),
            ("cut-in-frame-1.flc", "FLIC: chunk 1 of frame 1 is cut short"),
            ("header-only.flc", "FLIC: frame 1 is cut short"),
            ("too-large.flc", "FLIC: the picture is too large (60000 x 50000"),
            ("no-pixels.flc", "FLIC: the picture has no pixels"),
        ]
        for name, message in cases:
            with self.subTest(name):
                self.assert_refused(FIXTURES / name, message)

    def test_files_over_the_size_limit_are_refused_unread(self):
        with tempfile.TemporaryDirectory() as scratch:
            big = Path(scratch) / "big.flc"
            shutil.copyfile(FIXTURES / "speed-40.flc", big)
            os.truncate(big, (256 << 20) + 1)  # sparse: costs no disk
            with self.assertRaises(GLib.Error) as caught:
                GdkPixbuf.Pixbuf.new_from_file(str(big))
            self.assertIn("FLIC: the file is larger than 256 MiB", caught.exception.message)
            os.truncate(big, 256 << 20)
            self.assertEqual(GdkPixbuf.Pixbuf.new_from_file(str(big)).get_width(), 12, "the limit itself is accepted")

    def test_every_hostile_file_is_refused(self):
        require_shared(self)
        for path in sorted((SHARED / "hostile").iterdir()):
            with self.subTest(path.name):
                self.assert_refused(path, "FLIC: ")


class Thumbnailer(unittest.TestCase):
    def thumbnail(self, path, out):
        return subprocess.run(["gdk-pixbuf-thumbnailer", "-s", "128", str(path), str(out)],
                              capture_output=True, text=True, timeout=60)

    def test_every_real_file_gets_a_thumbnail(self):
        require_shared(self)
        with tempfile.TemporaryDirectory() as scratch:
            for path in real_files():
                with self.subTest(path.name):
                    out = Path(scratch) / (path.name + ".png")
                    run = self.thumbnail(path, out)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    fmt, width, height = GdkPixbuf.Pixbuf.get_file_info(str(out))
                    self.assertEqual(fmt.get_name(), "png")
                    info = golden()[path.name]
                    # The longer side made 128, the shape kept.
                    self.assertEqual(max(width, height), 128)
                    self.assertAlmostEqual(width / height, info["width"] / info["height"], delta=0.02)

    def test_hostile_files_get_none(self):
        require_shared(self)
        with tempfile.TemporaryDirectory() as scratch:
            for path in sorted((SHARED / "hostile").iterdir()):
                with self.subTest(path.name):
                    out = Path(scratch) / (path.name + ".png")
                    run = self.thumbnail(path, out)
                    self.assertNotEqual(run.returncode, 0)
                    self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
