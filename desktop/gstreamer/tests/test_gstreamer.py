"""The GStreamer plug-in in the real GStreamer: frames, timestamps, seeks, queries and errors
through decodebin, playbin and push mode, and the tools a desktop runs on it. The environment
(desktop/gstreamer/tests/ci.sh sets it) names the built plug-in, the module, the writer's
fixtures and the sample files."""
import atexit
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import gi
import pytest

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)

SHARED = Path(os.environ.get("FLIC_SHARED_DIR", Path(__file__).resolve().parents[3] / ".." / "shared" / "flic"))
FIXTURES = Path(os.environ["FLIC_GST_FIXTURES"])
NS = 1_000_000_000
# Buffers must be this close to the file's exact timeline.
MICROSECOND = 1000


def shared_or_skip():
    if not (SHARED / "golden.json").is_file():
        if os.environ.get("CI") == "true":
            pytest.fail(f"sample files missing at {SHARED}")
        pytest.skip(f"sample files missing at {SHARED}")
    return json.loads((SHARED / "golden.json").read_text())["files"]


def frame_ns(path):
    """One frame's exact time in ns, read from the header here rather than from the plug-in:
    FLI counts 1/70 s in 16 bits, FLC milliseconds in 32; no delay plays at 10 ms."""
    head = path.read_bytes()[:20]
    magic = struct.unpack_from("<H", head, 4)[0]
    speed = struct.unpack_from("<H" if magic == 0xAF11 else "<I", head, 16)[0]
    if speed == 0:
        return 10 * 1_000_000
    return speed * NS / 70 if magic == 0xAF11 else speed * 1_000_000


def counting_rgb(frame, width=12, height=9, fli=False):
    """The writer's counting animation: pixel i of frame f is (i + 40 f) & 255, palette byte i is
    (7 i) & 255, as COLOR_64 (each byte >> 2, shown times 4) in an FLI."""
    palette = bytes(((7 * i) & 255) >> 2 << 2 if fli else (7 * i) & 255 for i in range(768))
    out = bytearray()
    for i in range(width * height):
        index = (i + 40 * frame) & 255
        out += palette[index * 3:index * 3 + 3]
    return bytes(out)


def rgb_of(sample):
    """The sample's RGBx bytes as RGB24, the form golden.json's checksums are of."""
    buffer = sample.get_buffer()
    ok, info = buffer.map(Gst.MapFlags.READ)
    assert ok
    try:
        data = bytes(info.data)
    finally:
        buffer.unmap(info)
    rgb = bytearray(len(data) // 4 * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = data[0::4], data[1::4], data[2::4]
    return bytes(rgb)


# Bytes that are no FLIC file, under a FLIC name.
SCRATCH = Path(tempfile.mkdtemp(prefix="flic-gst-test-"))
atexit.register(shutil.rmtree, SCRATCH, True)
NOT_FLIC = SCRATCH / "not-flic.fli"
NOT_FLIC.write_bytes(bytes((i * 31 + 7) & 255 for i in range(500)))

SINK = "videoconvert ! video/x-raw,format=RGBx ! appsink name=sink sync=false"


def pipeline_for(mode, path):
    uri = Gst.filename_to_uri(str(path))
    if mode == "decodebin":
        pipeline = Gst.parse_launch(f'filesrc location="{path}" ! decodebin ! {SINK}')
        return pipeline, pipeline.get_by_name("sink")
    if mode == "push":
        # A queue answers only push mode upstream.
        pipeline = Gst.parse_launch(f'filesrc location="{path}" ! queue ! decodebin ! {SINK}')
        return pipeline, pipeline.get_by_name("sink")
    pipeline = Gst.ElementFactory.make(mode)
    sink_bin = Gst.parse_bin_from_description(SINK, True)
    pipeline.set_property("uri", uri)
    pipeline.set_property("video-sink", sink_bin)
    pipeline.set_property("audio-sink", Gst.ElementFactory.make("fakesink"))
    return pipeline, sink_bin.get_by_name("sink")


def element_names(pipeline):
    names = []
    iterator = pipeline.iterate_recurse()
    while True:
        result, element = iterator.next()
        if result != Gst.IteratorResult.OK:
            break
        factory = element.get_factory()
        if factory is not None:
            names.append(factory.get_name())
    return names


class Run:
    """A pipeline over one file, with the bus's errors and warnings kept."""

    def __init__(self, mode, path):
        self.pipeline, self.sink = pipeline_for(mode, path)
        self.what = f"{path.name} ({mode})"
        self.bus = self.pipeline.get_bus()
        self.errors, self.warnings = [], []
        self.ended = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.pipeline.set_state(Gst.State.NULL)

    def drain_bus(self):
        while True:
            message = self.bus.pop()
            if message is None:
                return
            if message.type == Gst.MessageType.ERROR:
                self.errors.append(message.parse_error()[0].message)
            elif message.type == Gst.MessageType.WARNING:
                self.warnings.append(message.parse_warning()[0].message)
            elif message.type == Gst.MessageType.EOS:
                self.ended = True

    def preroll(self):
        self.pipeline.set_state(Gst.State.PAUSED)
        result = self.pipeline.get_state(5 * Gst.SECOND)[0]
        self.drain_bus()
        assert result == Gst.StateChangeReturn.SUCCESS, f"{self.what}: no preroll: {self.errors}"

    def frames(self, limit=100000):
        """(pts, duration, rgb) of every buffer to the end, playing from where it stands."""
        self.pipeline.set_state(Gst.State.PLAYING)
        out = []
        while len(out) < limit:
            sample = self.sink.emit("try-pull-sample", 5 * Gst.SECOND)
            if sample is None:
                break
            buffer = sample.get_buffer()
            out.append((buffer.pts, buffer.duration, rgb_of(sample)))
        self.drain_bus()
        return out

    def seek_and_pull(self, position, flags):
        assert self.pipeline.seek_simple(Gst.Format.TIME, Gst.SeekFlags.FLUSH | flags, position)
        assert self.pipeline.get_state(5 * Gst.SECOND)[0] == Gst.StateChangeReturn.SUCCESS
        sample = self.sink.emit("try-pull-preroll", 5 * Gst.SECOND)
        assert sample is not None
        return sample


SAMPLE_NAMES = ["2422.flc", "ANN2.FLI", "APWCOL.CEL", "LOGO.CEL", "PRAX4.FLI", "SUN.CEL", "UNTITLED.F", "a.fli",
                "flc.hexpat.flc", "hopper.fli", "hopper_palette_chunk_second.fli", "lena.fli"]


@pytest.mark.parametrize("mode", ["decodebin", "playbin", "push"])
def test_every_frame_of_every_sample_file_is_exact_on_the_exact_timeline(mode):
    golden = shared_or_skip()
    assert sorted(golden) == sorted(SAMPLE_NAMES), "golden.json lists other files than this test knows"
    for name, facts in sorted(golden.items()):
        path = SHARED / "real" / name
        with Run(mode, path) as run:
            run.preroll()
            frames = run.frames()
            used = element_names(run.pipeline)
            assert "flicdemux" in used and "flxdec" not in used, f"{name} ({mode}): decoded by {used}"
            assert not run.errors, f"{name} ({mode}): {run.errors}"
            assert len(frames) == facts["frames"], f"{name} ({mode}): {len(frames)} frames"
            step = frame_ns(path)
            for index, (pts, duration, rgb) in enumerate(frames):
                assert hashlib.md5(rgb).hexdigest() == facts["rgb24_md5"][index], f"{name} ({mode}): frame {index + 1}"
                assert abs(pts - index * step) <= MICROSECOND, f"{name} ({mode}): frame {index + 1} at {pts}"
                assert abs(pts + duration - (index + 1) * step) <= MICROSECOND, f"{name} ({mode}): frame {index + 1} lasts {duration}"


def test_playbin3_takes_the_element_and_plays_the_files_frames():
    """playbin3 of GStreamer 1.22 now and then holds its input and never prerolls, whatever
    the demuxer (a 40-frame MJPEG AVI through avidemux does so about one time in ten): a
    pipeline that has not prerolled in 5 s is tried again, twice at most."""
    golden = shared_or_skip()
    for name in ("2422.flc", "a.fli"):
        for attempt in range(3):
            with Run("playbin3", SHARED / "real" / name) as run:
                run.pipeline.set_state(Gst.State.PAUSED)
                if run.pipeline.get_state(5 * Gst.SECOND)[0] != Gst.StateChangeReturn.SUCCESS and attempt < 2:
                    continue
                run.preroll()
                frames = run.frames()
                assert "flicdemux" in element_names(run.pipeline) and not run.errors, run.errors
                break
        assert [hashlib.md5(rgb).hexdigest() for _, _, rgb in frames] == golden[name]["rgb24_md5"], name


CAPS_CASES = [
    # fixture, frames, frame rate, pixel aspect
    ("counting-fli-speed-5.fli", 7, (14, 1), (1, 1)),
    ("counting-flc-aspect-6-5.flc", 5, (25, 1), (5, 6)),
    ("counting-flc-no-delay.flc", 3, (100, 1), (1, 1)),
]


@pytest.mark.parametrize("name,count,rate,aspect", CAPS_CASES, ids=[case[0] for case in CAPS_CASES])
def test_caps_duration_and_frames_of_the_writers_files(name, count, rate, aspect):
    path = FIXTURES / name
    fli = name.endswith(".fli")
    with Run("decodebin", path) as run:
        run.preroll()
        structure = run.sink.get_static_pad("sink").get_current_caps().get_structure(0)
        assert structure.get_fraction("framerate")[1:] == rate
        assert structure.get_fraction("pixel-aspect-ratio")[1:] == aspect
        ok, duration = run.pipeline.query_duration(Gst.Format.TIME)
        assert ok and abs(duration - count * frame_ns(path)) <= MICROSECOND
        frames = run.frames()
    assert [rgb for _, _, rgb in frames] == [counting_rgb(f, fli=fli) for f in range(count)]
    assert all(abs(pts - i * frame_ns(path)) <= MICROSECOND for i, (pts, _, _) in enumerate(frames))


def test_a_cut_file_ends_after_its_last_whole_frame_with_a_warning_naming_the_next():
    with Run("decodebin", FIXTURES / "cut-in-frame-3.flc") as run:
        run.preroll()
        frames = run.frames()
        if not run.ended:
            run.ended = run.bus.timed_pop_filtered(5 * Gst.SECOND, Gst.MessageType.EOS) is not None
        run.drain_bus()
    assert [rgb for _, _, rgb in frames] == [counting_rgb(f) for f in range(2)]
    assert run.ended and not run.errors, run.errors
    assert any("frame 3" in text for text in run.warnings), run.warnings


def test_the_duration_query_gives_each_sample_files_duration():
    golden = shared_or_skip()
    for name, facts in golden.items():
        path = SHARED / "real" / name
        with Run("playbin", path) as run:
            run.preroll()
            ok, duration = run.pipeline.query_duration(Gst.Format.TIME)
        assert ok and abs(duration - facts["frames"] * frame_ns(path)) <= MICROSECOND, f"{name}: {duration}"


STEP = 5 * NS / 70  # counting-fli-speed-5.fli: 7 frames of 5/70 s
SEEK_CASES = [
    # name, seek to (ns), flags, frame expected (from 0), where the segment starts
    ("accurate at 0", 0, Gst.SeekFlags.ACCURATE, 0, 0),
    ("accurate inside frame 2", 100_000_000, Gst.SeekFlags.ACCURATE, 1, 100_000_000),
    ("accurate just before frame 4", round(3 * STEP) - 1, Gst.SeekFlags.ACCURATE, 2, round(3 * STEP) - 1),
    ("accurate at frame 4's start", round(3 * STEP), Gst.SeekFlags.ACCURATE, 3, round(3 * STEP)),
    ("accurate in the last frame", round(6.5 * STEP), Gst.SeekFlags.ACCURATE, 6, round(6.5 * STEP)),
    ("key unit inside frame 2", 100_000_000, Gst.SeekFlags.KEY_UNIT, 1, round(STEP)),
    ("key unit snapping after", 100_000_000, Gst.SeekFlags.KEY_UNIT | Gst.SeekFlags.SNAP_AFTER, 2, round(2 * STEP)),
    ("key unit snapping before", 200_000_000, Gst.SeekFlags.KEY_UNIT | Gst.SeekFlags.SNAP_BEFORE, 2, round(2 * STEP)),
]


@pytest.mark.parametrize("mode", ["decodebin", "push"])
def test_seeks_land_on_the_frame_due_at_the_time_asked(mode):
    path = FIXTURES / "counting-fli-speed-5.fli"
    with Run(mode, path) as run:
        run.preroll()
        # From the far end first, so that every seek but the first goes back through frame 1.
        for name, position, flags, frame, start in sorted(SEEK_CASES, key=lambda case: -case[3]):
            sample = run.seek_and_pull(position, flags)
            buffer = sample.get_buffer()
            assert abs(buffer.pts - round(frame * STEP)) <= MICROSECOND, f"{name}: a frame at {buffer.pts}"
            assert rgb_of(sample) == counting_rgb(frame, fli=True), name
            assert abs(sample.get_segment().start - start) <= MICROSECOND, f"{name}: segment at {sample.get_segment().start}"
        # Playing on from a seek back gives the frame sought (the preroll) and those after it.
        run.seek_and_pull(round(2.5 * STEP), Gst.SeekFlags.ACCURATE)
        rest = run.frames()
        assert [rgb for _, _, rgb in rest] == [counting_rgb(f, fli=True) for f in range(2, 7)]


def test_a_segment_seek_plays_to_its_stop_and_ends_with_segment_done():
    path = FIXTURES / "counting-fli-speed-5.fli"
    with Run("decodebin", path) as run:
        run.preroll()
        flags = Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE | Gst.SeekFlags.SEGMENT
        assert run.pipeline.seek(1.0, Gst.Format.TIME, flags, Gst.SeekType.SET, round(2 * STEP), Gst.SeekType.SET,
                                 round(4.5 * STEP))
        run.pipeline.get_state(5 * Gst.SECOND)
        run.pipeline.set_state(Gst.State.PLAYING)
        done = run.bus.timed_pop_filtered(5 * Gst.SECOND, Gst.MessageType.SEGMENT_DONE | Gst.MessageType.ERROR)
        assert done is not None and done.type == Gst.MessageType.SEGMENT_DONE
        frames = []
        while (sample := run.sink.emit("try-pull-sample", 0)) is not None:
            frames.append(rgb_of(sample))
    assert frames == [counting_rgb(f, fli=True) for f in (2, 3, 4)]


def test_a_seek_in_a_sample_file_shows_the_goldens_frame():
    golden = shared_or_skip()["a.fli"]
    path = SHARED / "real" / "a.fli"
    step = frame_ns(path)
    with Run("playbin", path) as run:
        run.preroll()
        for frame in (300, 127, 5, 383):
            sample = run.seek_and_pull(round(frame * step + step / 2), Gst.SeekFlags.ACCURATE)
            assert hashlib.md5(rgb_of(sample)).hexdigest() == golden["rgb24_md5"][frame], f"frame {frame + 1}"


def run_tool(arguments, timeout=5, env=None):
    return subprocess.run(arguments, capture_output=True, text=True, timeout=timeout, env=env)


def test_gst_discoverer_gives_the_duration_size_and_rate():
    golden = shared_or_skip()
    for name, rate in (("a.fli", "14/1"), ("2422.flc", "1000/171")):
        facts = golden[name]
        out = run_tool(["gst-discoverer-1.0", "-v", str(SHARED / "real" / name)], timeout=30).stdout
        seconds = facts["frames"] * frame_ns(SHARED / "real" / name) / NS
        duration = re.search(r"Duration: (\d+):(\d+):([\d.]+)", out)
        assert duration, out
        hours, minutes, rest = duration.groups()
        assert abs(int(hours) * 3600 + int(minutes) * 60 + float(rest) - seconds) < 1e-6, out
        assert f"Width: {facts['width']}" in out and f"Height: {facts['height']}" in out, out
        assert f"Frame rate: {rate}" in out, out


def test_the_type_finder_knows_flic_by_its_content_whatever_the_name():
    shared_or_skip()
    unnamed = SCRATCH / "animation"
    unnamed.write_bytes((SHARED / "real" / "2422.flc").read_bytes())
    for path, flic in ((unnamed, True), (SHARED / "real" / "UNTITLED.F", True), (SHARED / "real" / "a.fli", True),
                       (NOT_FLIC, False)):
        out = run_tool(["gst-typefind-1.0", str(path)], timeout=30).stdout
        assert ("video/x-flic" in out) == flic, out


def bad_files():
    files = [FIXTURES / "cut-in-frame-3.flc", FIXTURES / "too-large.flc", NOT_FLIC]
    hostile = SHARED / "hostile"
    if hostile.is_dir():
        files += sorted(hostile.iterdir())
    elif os.environ.get("CI") == "true":
        pytest.fail(f"hostile files missing at {hostile}")
    return files


def ends_in_time(pipeline):
    """Plays an element-made pipeline in this process; the first error, or "EOS", within 5 s."""
    try:
        pipeline.set_state(Gst.State.PLAYING)
        message = pipeline.get_bus().timed_pop_filtered(5 * Gst.SECOND, Gst.MessageType.ERROR | Gst.MessageType.EOS)
        if message is None:
            return None
        return "EOS" if message.type == Gst.MessageType.EOS else message.parse_error()[0].message
    finally:
        pipeline.set_state(Gst.State.NULL)


@pytest.mark.parametrize("route", ["decodebin", "queue ! decodebin", "flicdemux", "queue ! flicdemux"])
def test_no_hostile_file_hangs_or_crashes_the_pipeline(route):
    """Each ends in an error or EOS within 5 s: through decodebin in gst-launch-1.0 (a process of
    its own, so a crash shows), and given to the element itself whatever its type, in this
    process (gst-launch-1.0 itself may miss an error posted while the pipeline is still
    starting). The sanitizer run preloads the sanitizers' runtime, which ends the process on
    any fault they find."""
    inspect = run_tool(["gst-inspect-1.0", "flicdemux"], timeout=60)
    assert inspect.returncode == 0 and "Codec/Demuxer" in inspect.stdout, inspect.stderr[-3000:]
    for path in bad_files():
        if "decodebin" not in route:
            pipeline = Gst.parse_launch(f'filesrc location="{path}" ! {route} ! fakesink')
            assert ends_in_time(pipeline) is not None, f"{path.name}: no error and no EOS within 5 s"
            continue
        try:
            result = run_tool(["gst-launch-1.0", "filesrc", f"location={path}", "!"] + route.split() + ["!", "fakesink"])
        except subprocess.TimeoutExpired:
            pytest.fail(f"{path.name}: no error and no EOS within 5 s")
        output = result.stdout + result.stderr
        assert result.returncode in (0, 1), f"{path.name}: exit {result.returncode}\n{output[-3000:]}"
        assert "Sanitizer" not in output and "runtime error" not in output, f"{path.name}\n{output[-3000:]}"


ERROR_CASES = [
    ("too-large.flc", "8192 x 4096"),
    ("not-flic.fli", ""),  # typefinding refuses it before the element sees it
    ("larger-than-256-MiB.flc", "larger than the limit of 268435456 bytes"),
]


@pytest.mark.parametrize("name,words", ERROR_CASES, ids=[case[0] for case in ERROR_CASES])
def test_bad_files_end_with_a_clear_error_on_the_bus(name, words, tmp_path):
    path = NOT_FLIC if name == NOT_FLIC.name else FIXTURES / name
    if name == "larger-than-256-MiB.flc":
        # Sparse: refused from its size before a byte past the header is read.
        path = tmp_path / name
        with open(path, "wb") as out:
            out.write((FIXTURES / "counting-flc-aspect-6-5.flc").read_bytes())
            out.truncate((256 << 20) + 1)
    texts = []
    with Run("decodebin", path) as run:
        run.pipeline.set_state(Gst.State.PAUSED)
        # Other elements may tell of the stopped stream too; the element's own text must be there.
        while not any(words in text for text in texts):
            message = run.bus.timed_pop_filtered(5 * Gst.SECOND, Gst.MessageType.ERROR | Gst.MessageType.ASYNC_DONE)
            assert message is not None and message.type == Gst.MessageType.ERROR, f"{name}: no error but {texts}"
            texts.append(message.parse_error()[0].message)


def test_the_video_thumbnailer_takes_the_frame_it_seeks_to():
    golden = shared_or_skip()["a.fli"]
    path = SHARED / "real" / "a.fli"
    from PIL import Image

    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "thumbnail.png"
        env = dict(os.environ, GST_DEBUG="flicdemux:4", GST_DEBUG_NO_COLOR="1", HOME=scratch)
        env.pop("DISPLAY", None)
        result = run_tool(["totem-video-thumbnailer", "-s", "320", str(path), str(out)], timeout=60, env=env)
        assert result.returncode == 0, result.stderr[-2000:]
        seeks = re.findall(r"seek to frame (\d+)", result.stderr)
        assert seeks, "the thumbnailer never seeks"
        frame = int(seeks[-1])
        picture = Image.open(out).convert("RGB")
        assert picture.size == (golden["width"], golden["height"])
        # The thumbnail is the frame it asked for, about a third in; not frame 1.
        assert golden["frames"] // 5 < frame < golden["frames"] // 2
        assert hashlib.md5(picture.tobytes()).hexdigest() == golden["rgb24_md5"][frame - 1]
        assert golden["rgb24_md5"][frame - 1] != golden["rgb24_md5"][0]
