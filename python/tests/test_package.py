"""flic.open and its animations: frames against the checksums of another decoder, what a file
says about itself, the ways to give a file, and the errors."""

import io
import math
import os
import threading

import pytest

import flic
from conftest import (SHARED, expected_indices, expected_palette, fixture, golden, md5, require_shared,
                      run_python, sample_names)


@pytest.mark.parametrize("name", sample_names())
def test_every_frame_of_the_sample_files(name):
    expected = golden()[name]
    with flic.open(SHARED / "real" / name) as animation:
        assert (animation.kind, animation.width, animation.height) == (expected["kind"], expected["width"],
                                                                       expected["height"])
        assert animation.frame_count == animation.whole_frames == expected["frames"]
        assert abs(animation.delay_ms - expected["frame_delay_ms"]) < 1  # the checksums' delays are whole ms
        assert animation.aspect == (tuple(expected["aspect"]) if expected["aspect"][0] else None)
        sums = [md5(frame.rgb()) for frame in animation]
        assert sums == expected["rgb24_md5"]
        # Past the last frame the animation starts again, through the ring frame where there is one.
        assert animation.tell() == len(sums) - 1
        assert animation.advance() == 0
        assert md5(animation.frame().rgb()) == expected["rgb24_md5"][0]


def test_seeking_back_and_forth_gives_the_frames_of_a_straight_walk():
    expected = golden()["a.fli"]["rgb24_md5"]
    with flic.open(SHARED / "real" / "a.fli") as animation:
        for index in (300, 5, 383, 0, 274, 275, 1, -1):
            assert md5(animation[index].rgb()) == expected[index]
        assert animation.tell() == 383


class _CountingLibrary:
    """libflic with the frames it decodes counted: a step back decodes again from frame 1."""

    def __init__(self, lib):
        self._lib = lib
        self.decoded = 0

    def flic_seek(self, handle, frame):
        current = self._lib.flic_current_frame(handle)
        self.decoded += frame - 1 if frame < current else frame - current
        return self._lib.flic_seek(handle, frame)

    def flic_advance(self, handle):
        self.decoded += 1
        return self._lib.flic_advance(handle)

    def __getattr__(self, name):
        return getattr(self._lib, name)


def test_frames_read_last_to_first_cost_about_a_walk_each():
    require_shared()
    expected = golden()["a.fli"]["rgb24_md5"]
    with flic.open(SHARED / "real" / "a.fli") as animation:
        counting = _CountingLibrary(animation._lib)
        animation._lib = counting
        backwards = [md5(animation[index].rgb()) for index in reversed(range(len(animation)))]
        assert backwards == expected[::-1]
        # 384 frames: one walk to the last and one back to frame 1, not 384 walks.
        assert counting.decoded <= 3 * len(animation), counting.decoded
        # Kept frames and decoded ones agree, whichever way the indexing goes next.
        mixed = [md5(animation[i].rgb()) for i in (383, 200, 199, 0, 1)]
        assert mixed == [expected[i] for i in (383, 200, 199, 0, 1)]


@pytest.mark.parametrize("name, fli, frames, delay_ms", [
    ("fli-speed-3.fli", True, 7, 3000 / 70),
    ("flc-speed-40.flc", False, 3, 40.0),
])
def test_fixture_pictures_palettes_and_exact_delay(name, fli, frames, delay_ms):
    with flic.open(fixture(name)) as animation:
        assert animation.kind == ("FLI" if fli else "FLC")
        assert math.isclose(animation.delay_ms, delay_ms, rel_tol=1e-12)
        seen = list(animation)
        assert [frame.index for frame in seen] == list(range(frames))
        for frame in seen:
            assert frame.indices == expected_indices(frame.index)
            assert frame.palette == expected_palette(fli)
            assert frame.duration_ms == animation.delay_ms
        # RGBA from the library agrees with the indices looked up in the palette.
        rgba = animation.rgba()
        rgb = seen[-1].rgb()
        assert rgba[3::4] == b"\xff" * (12 * 9)
        assert bytes(b for i, b in enumerate(rgba) if i % 4 != 3) == rgb


@pytest.mark.parametrize("read", [
    pytest.param(lambda path: str(path), id="str path"),
    pytest.param(lambda path: path, id="Path"),
    pytest.param(lambda path: path.read_bytes(), id="bytes"),
    pytest.param(lambda path: bytearray(path.read_bytes()), id="bytearray"),
    pytest.param(lambda path: memoryview(path.read_bytes()), id="memoryview"),
    pytest.param(lambda path: io.BytesIO(path.read_bytes()), id="BytesIO"),
    pytest.param(lambda path: open(path, "rb"), id="open file"),
])
def test_every_kind_of_source_gives_the_same_frames(read):
    path = fixture("flc-speed-40.flc")
    source = read(path)
    with flic.open(source) as animation:
        assert [frame.indices for frame in animation] == [expected_indices(k) for k in range(3)]
    if hasattr(source, "close"):
        source.close()


def test_a_file_object_is_read_from_where_it_stands():
    data = fixture("flc-speed-40.flc").read_bytes()
    stream = io.BytesIO(b"junk" + data)
    stream.seek(4)
    with flic.open(stream, name="inner.flc") as animation:
        assert animation.name == "inner.flc"
        assert animation.frame().indices == expected_indices(0)


@pytest.mark.parametrize("name", ["cut-in-frame-2.flc", "frame-2-broken.flc"])
def test_only_whole_frames_are_served(name):
    with flic.open(fixture(name)) as animation:
        # The frames played are the whole ones, as libflic and the JavaScript package count them.
        counts = (animation.frame_count, animation.whole_frames, len(animation), animation.header_frame_count)
        assert counts == (2, 2, 2, 4)
        assert [frame.indices for frame in animation] == [expected_indices(0), expected_indices(1)]
        with pytest.raises(IndexError, match=r"frame 2 is not whole .* frames 0 to 1 of 4"):
            animation.seek(2)
        assert animation.tell() == 1
        # Stepping on from the last whole frame starts the loop again.
        assert [animation.advance() for _ in range(3)] == [0, 1, 0]
        assert animation.frame().indices == expected_indices(0)
        # Counted from the end, as a sequence is: -1 is the last whole frame.
        assert [animation[k].indices for k in (-2, -1)] == [expected_indices(0), expected_indices(1)]
        with pytest.raises(IndexError):
            animation[-3]


@pytest.mark.parametrize("source, status, words", [
    pytest.param("too-large.flc", "bad-input", ["too-large.flc", "60000 x 50000"], id="too large"),
    pytest.param("header-only.flc", "bad-input", ["header-only.flc", "frame 1"], id="header only"),
    pytest.param("magic-only.flc", "bad-input", ["magic-only.flc"], id="magic only"),
    pytest.param(b"GIF89a" + bytes(200), "not-flic", ["<bytes>", "not a FLIC"], id="not FLIC"),
    pytest.param(b"", "not-flic", ["<bytes>"], id="empty"),
])
def test_refused_files_raise_flic_error_naming_the_file(source, status, words):
    if isinstance(source, str):
        source = fixture(source)
    with pytest.raises(flic.FlicError) as caught:
        flic.open(source)
    assert isinstance(caught.value, ValueError)
    assert caught.value.status == status
    for word in words:
        assert word in str(caught.value)


def test_limits():
    with pytest.raises(ValueError, match="negative"):
        flic.open(fixture("flc-speed-40.flc"), max_file_bytes=-1)
    for limits in ({"max_pixels": 1 << 64}, {"max_pixels": (1 << 64) + 12 * 9 - 1}, {"max_file_bytes": (1 << 64) + 1}):
        with pytest.raises(ValueError, match="below 2\\*\\*64"):
            flic.open(fixture("flc-speed-40.flc"), **limits)
    with pytest.raises(flic.FlicError, match="too large"):
        flic.open(fixture("flc-speed-40.flc"), max_pixels=12 * 9 - 1)
    with flic.open(fixture("flc-speed-40.flc"), max_pixels=12 * 9) as animation:
        assert animation.width == 12
    # A limit above the most any host takes is that most, and the refusal still says so.
    with pytest.raises(flic.FlicError, match=r"too large \(60000 x 50000; at most 16777216 pixels\)"):
        flic.open(fixture("too-large.flc"), max_pixels=1 << 40)
    data = fixture("flc-speed-40.flc").read_bytes()
    for source in (data, io.BytesIO(data)):
        with pytest.raises(flic.FlicError, match="larger than"):
            flic.open(source, max_file_bytes=len(data) - 1)
        with flic.open(source if isinstance(source, bytes) else io.BytesIO(data), max_file_bytes=len(data)):
            pass


def test_the_default_limits_are_libflics_and_an_open_keeps_them():
    limits = flic.default_limits()
    assert limits == flic.Limits(max_pixels=4096 * 4096, max_file_bytes=256 << 20)
    # A file object is read to the default limit and one byte more, then refused.
    class Endless(io.RawIOBase):
        asked = 0

        def readable(self):
            return True

        def readinto(self, buffer):
            Endless.asked += len(buffer)
            buffer[:] = bytes(len(buffer))
            return len(buffer)

    with pytest.raises(flic.FlicError, match="larger than"):
        flic.open(io.BufferedReader(Endless()), name="endless.flc")
    assert limits.max_file_bytes < Endless.asked <= limits.max_file_bytes + (1 << 20)


def test_the_package_documents_itself_and_says_its_version():
    from pathlib import Path
    import inspect
    import re
    project = (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text()
    assert flic.__version__ == re.search(r"project\(\w+ VERSION ([0-9.]+)", project).group(1)
    # help() and IDEs show every public property and method of an animation with its text.
    members = [name for name, value in vars(flic.Animation).items()
               if not name.startswith("_") and (isinstance(value, property) or inspect.isfunction(value))]
    assert {"width", "height", "delay_ms", "frame_count", "header_frame_count", "aspect", "kind",
            "has_stamp", "stamp", "seek", "advance"} <= set(members)
    for name in members + ["__len__", "__getitem__", "__iter__"]:
        text = inspect.getdoc(getattr(flic.Animation, name))
        assert text and text.strip(), f"Animation.{name} has no documentation"
    for cls in (flic.Frame, flic.Stamp):
        for name in ("width", "height", "indices", "palette") + (("index", "duration_ms") if cls is flic.Frame else ()):
            assert inspect.getdoc(getattr(cls, name)), f"{cls.__name__}.{name} has no documentation"
    import pydoc
    shown = pydoc.render_doc(flic.Animation, renderer=pydoc.plaintext)
    assert re.search(r"frame_count\n[ |]*The frames the animation plays", shown), shown
    assert "# --" not in shown


def test_a_missing_file_names_it(tmp_path):
    missing = tmp_path / "nowhere.flc"
    with pytest.raises(flic.FlicError) as caught:
        flic.open(missing)
    assert caught.value.status == "io"
    assert str(missing) in str(caught.value)


def test_a_fifo_is_refused_at_once(tmp_path):
    fifo = tmp_path / "pipe.flc"
    os.mkfifo(fifo)
    caught = []

    def attempt():
        try:
            flic.open(fifo)
        except flic.FlicError as error:
            caught.append(error)

    opening = threading.Thread(target=attempt, daemon=True)
    opening.start()
    opening.join(timeout=5)
    if opening.is_alive():
        # The open waits for a writer: give it one so that the thread ends.
        os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        pytest.fail("opening a FIFO waited for a writer")
    assert caught and caught[0].status == "io"
    assert "not a regular file" in str(caught[0])


def test_a_name_with_a_nul_opens_no_other_file(tmp_path):
    real = tmp_path / "h.flc"
    real.write_bytes(fixture("flc-speed-40.flc").read_bytes())
    with pytest.raises(ValueError, match="embedded null byte"):
        flic.open(str(real) + "\0x")


def test_wrong_arguments():
    with pytest.raises(TypeError, match="path, bytes or a binary file"):
        flic.open(42)
    with pytest.raises(TypeError, match="not bytes"):
        flic.open(io.StringIO("text"))
    with flic.open(fixture("flc-speed-40.flc")) as animation:
        with pytest.raises(IndexError, match="no frame 3"):
            animation.seek(3)
        with pytest.raises(IndexError, match="no frame -1"):
            animation.seek(-1)


def test_a_closed_animation_refuses_everything_but_close():
    animation = flic.open(fixture("flc-speed-40.flc"))
    frame = animation.frame()
    animation.close()
    animation.close()
    assert animation.closed
    for call in (animation.frame, animation.advance, animation.tell, animation.rgba, lambda: animation.seek(1)):
        with pytest.raises(flic.FlicError, match="closed"):
            call()
    assert frame.indices == expected_indices(0)  # frames taken before stay valid


@pytest.mark.parametrize("name, stamped", [
    ("2422.flc", True), ("APWCOL.CEL", True), ("LOGO.CEL", True), ("a.fli", False), ("SUN.CEL", False),
])
def test_the_postage_stamp(name, stamped):
    require_shared()
    with flic.open(SHARED / "real" / name) as animation:
        assert animation.has_stamp is stamped
        stamp = animation.stamp
        if not stamped:
            assert stamp is None
            return
        assert 0 < stamp.width <= animation.width and 0 < stamp.height <= animation.height
        assert len(stamp.indices) == stamp.width * stamp.height and len(stamp.palette) == 768
        # A stamp is a small picture of the animation, not one flat colour.
        assert len(set(stamp.rgb()[i:i + 3] for i in range(0, len(stamp.indices) * 3, 3))) > 1


def test_a_stamp_of_no_pixels_is_no_stamp():
    with flic.open(fixture("stamp-0x0.flc")) as animation:
        assert (animation.has_stamp, animation.stamp) == (False, None)
        assert [frame.indices for frame in animation] == [expected_indices(k) for k in range(4)]


def test_numpy_arrays_share_the_frame():
    numpy = pytest.importorskip("numpy")
    with flic.open(fixture("fli-speed-3.fli")) as animation:
        frame = animation[2]
    indices = frame.array()
    assert indices.shape == (9, 12) and indices.dtype == numpy.uint8
    assert not indices.flags.writeable  # a view of the frame's bytes, not a copy
    assert indices[1, 0] == (12 + 80) & 255
    rgb = frame.rgb_array()
    assert rgb.shape == (9, 12, 3)
    assert rgb.tobytes() == frame.rgb()
    # numpy.asarray and memoryview take the frame itself, without a copy.
    through_numpy = numpy.asarray(frame)
    assert through_numpy.shape == (9, 12) and numpy.shares_memory(through_numpy, numpy.frombuffer(frame.indices, "uint8"))
    assert not through_numpy.flags.writeable
    assert numpy.asarray(frame, dtype=numpy.int32).tolist() == indices.tolist()
    assert memoryview(frame.indices).readonly and bytes(memoryview(frame.indices)) == frame.indices


def test_numpy_is_never_required():
    result = run_python(
        "import sys; sys.modules['numpy'] = None\n"
        "import flic\n"
        f"a = flic.open({str(fixture('flc-speed-40.flc'))!r})\n"
        "frame = a[1]\n"
        "assert frame.indices[:2] == bytes([40, 41]) and len(frame.rgb()) == 12 * 9 * 3\n"
        "try:\n"
        "    frame.array()\n"
        "except ImportError as e:\n"
        "    print('ImportError:', e)\n")
    assert result.returncode == 0, result.stderr
    assert "ImportError: NumPy is not installed" in result.stdout
