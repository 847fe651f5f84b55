"""Writing FLIC files from Python: flic.write, flic.Writer and the Pillow save plug-in, each
read back through libflic and the module (and through the Pillow reader for the plug-in)."""

import os
import warnings

import pytest
from PIL import Image

import flic
import flic.pillow

from conftest import require_shared


def grey(shift=0):
    return bytes((i // 3 + shift) % 256 for i in range(768))


def picture(k, width=13, height=7):
    return bytes((x * 3 + y * 5 + k * 11) % 256 for y in range(height) for x in range(width))


def test_write_bytes_and_read_them_back():
    frames = [(picture(k), grey(k)) for k in range(4)]
    data = flic.write(None, frames, delay_ms=40, size=(13, 7))
    with flic.open(data) as animation:
        assert (animation.width, animation.height, len(animation)) == (13, 7, 4)
        assert animation.delay_ms == 40
        for k, frame in enumerate(animation):
            assert frame.indices == frames[k][0]
            assert frame.palette == frames[k][1]


def test_write_a_file_from_another_animation(tmp_path):
    require_shared()
    from conftest import SHARED
    source = SHARED / "real" / "ANN2.FLI"
    target = tmp_path / "copy.fli"
    with flic.open(source) as original:
        flic.write(target, original)
        assert os.listdir(tmp_path) == ["copy.fli"]
        with flic.open(target) as copy:
            assert copy.kind == "FLI"
            assert copy.aspect == (original.aspect or (1, 1))  # an unsaid aspect is written square
            assert copy.delay_ms == original.delay_ms
            assert len(copy) == len(original)
            for a, b in zip(original, copy):
                assert (a.indices, a.palette) == (b.indices, b.palette)


def test_refusals_name_the_problem_and_leave_no_file(tmp_path):
    target = tmp_path / "out.flc"
    cases = [
        ({"frames": []}, "at least one frame"),
        ({"frames": [(picture(0), grey()[:700])]}, "palette of 700 bytes"),
        ({"frames": [(picture(0)[:-1], grey())]}, "pixels, not 13 x 7"),
        ({"frames": [(picture(0), grey())], "size": (5000, 5000)}, "larger than"),
    ]
    for arguments, text in cases:
        arguments.setdefault("size", (13, 7))
        with pytest.raises(flic.FlicError, match=text):
            flic.write(target, arguments.pop("frames"), **arguments)
        assert os.listdir(tmp_path) == []


def test_writer_keeps_one_delay_and_abandons_on_exceptions(tmp_path):
    target = tmp_path / "out.flc"
    with pytest.raises(RuntimeError):
        with flic.Writer(target, 13, 7) as writer:
            writer.add(picture(0), grey(), 50)
            with pytest.raises(flic.FlicError, match="one delay"):
                writer.add(picture(1), grey(), 60)
            raise RuntimeError("stop")
    assert os.listdir(tmp_path) == []


def test_durations_that_differ_are_held_by_repeating_frames():
    frames = [(picture(k), grey()) for k in range(3)]
    with pytest.warns(UserWarning, match="longer frames repeated"):
        data = flic.write(None, frames, delay_ms=[40, 80, 40], size=(13, 7))
    with flic.open(data) as animation:
        assert animation.delay_ms == 40
        assert [f.indices for f in animation] == [frames[0][0], frames[1][0], frames[1][0], frames[2][0]]


# The reader gives Pillow whole hundredths of a second (as its GIF writer keeps), so the
# durations here are such.
@pytest.mark.parametrize("suffix, durations", [(".flc", [40, 40, 40]), (".flc", [0, 0, 0]), (".flc", [1230, 1230, 1230]),
                                               (".fli", [100, 100, 100])])
def test_pillow_saves_frames_it_reads_back_exactly(tmp_path, suffix, durations):
    flic.pillow.register()
    images = []
    for k in range(3):
        image = Image.frombytes("P", (13, 7), picture(k))
        image.putpalette(grey(k))
        images.append(image)
    target = tmp_path / ("out" + suffix)
    images[0].save(target, save_all=True, append_images=images[1:], duration=durations, loop=0)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with Image.open(target) as back:
            assert back.format == "FLIC"
            assert back.n_frames == 3
            for k in range(3):
                back.seek(k)
                assert back.tobytes() == images[k].tobytes()
                assert back.getpalette()[:768] == list(grey(k))
                assert back.info["duration"] == durations[k]


def test_pillow_quantises_rgb_and_refuses_a_play_count(tmp_path):
    flic.pillow.register()
    rgb = Image.new("RGB", (20, 10), (200, 30, 40))
    rgb.save(tmp_path / "one.flc")
    with Image.open(tmp_path / "one.flc") as back:
        assert back.convert("RGB").getpixel((3, 3)) == (200, 30, 40)
    with pytest.raises(ValueError, match="always loops"):
        rgb.save(tmp_path / "twice.flc", save_all=True, loop=2)
    assert not (tmp_path / "twice.flc").exists() or (tmp_path / "twice.flc").stat().st_size == 0
