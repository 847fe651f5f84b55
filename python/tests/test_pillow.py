"""The Pillow plug-in inside Pillow: every frame of the sample files, registration ahead of
Pillow's own reader in fresh interpreters, saving animations, and damaged files."""

import io
import struct

import pytest
from PIL import Image, ImageSequence

import flic
import flic.pillow
from screenshot_check import readme_conversion
from conftest import (SHARED, expected_indices, expected_palette, fixture, golden, md5, require_shared,
                      run_python, sample_names)

flic.pillow.register()


def rgb_frames(image):
    return [frame.convert("RGB").tobytes() for frame in ImageSequence.Iterator(image)]


@pytest.mark.parametrize("name", sample_names())
def test_every_frame_of_the_sample_files(name):
    expected = golden()[name]
    with Image.open(SHARED / "real" / name) as image:
        assert (image.format, image.mode, image.size) == ("FLIC", "P", (expected["width"], expected["height"]))
        assert image.n_frames == expected["frames"]
        assert image.is_animated == (expected["frames"] > 1)
        assert image.info["loop"] == 0
        durations = []
        sums = []
        for frame in ImageSequence.Iterator(image):
            sums.append(md5(frame.convert("RGB").tobytes()))
            durations.append(frame.info["duration"])
        assert sums == expected["rgb24_md5"]
        with flic.open(SHARED / "real" / name) as animation:
            # Whole hundredths a frame, as GIF keeps them, the rounding carried: a loop lasts the
            # file's loop.
            assert all(duration % 10 == 0 for duration in durations), durations
            assert abs(sum(durations) - animation.delay_ms * len(durations)) <= 5
        with pytest.raises(EOFError):
            image.seek(image.n_frames)
        assert image.tell() == image.n_frames - 1
        image.seek(0)
        assert md5(image.convert("RGB").tobytes()) == expected["rgb24_md5"][0]


def test_frames_keep_their_own_palette():
    with Image.open(fixture("fli-speed-3.fli")) as image:
        for index in (0, 4, 6, 2):
            image.seek(index)
            assert image.tobytes() == expected_indices(index)
            assert bytes(image.getpalette()) == expected_palette(True)


def test_frames_load_into_one_buffer_that_nothing_drawn_or_kept_disturbs():
    with Image.open(fixture("fli-speed-3.fli")) as image:
        image.seek(1)
        kept = image.copy()
        image.putpixel((0, 0), 255)  # Pillow copies the mapped frame before drawing on it
        assert image.getpixel((0, 0)) == 255
        for index in (2, 3, 1):
            image.seek(index)
            assert image.tobytes() == expected_indices(index), f"frame {index}"
            assert bytes(image.getpalette()) == expected_palette(True)
        assert kept.tobytes() == expected_indices(1)


# Each case runs in a fresh interpreter: what Pillow has loaded before register() differs.
REGISTRATION_CASES = {
    "before any open": ("register()", "FLIC"),
    "after Image.init()": ("Image.init(); register()", "FLIC"),
    "after another format was opened": ("Image.open(PNG).load(); register()", "FLIC"),
    "after Pillow's FLI reader opened the file": (
        "assert Image.open(FILE).format == 'FLI'; register()", "FLIC"),
    "twice, then Image.init()": ("register(); register(); Image.init(); assert Image.ID.count('FLIC') == 1",
                                 "FLIC"),
    "Pillow's own on request": ("register(); OPTIONS['formats'] = ['FLI']", "FLI"),
    "not at all": ("pass", "FLI"),
}


@pytest.mark.parametrize("case", REGISTRATION_CASES)
def test_registration_wins_whatever_pillow_has_loaded(case, tmp_path):
    require_shared()
    setup, expected = REGISTRATION_CASES[case]
    png = tmp_path / "small.png"
    Image.new("RGB", (3, 2), "red").save(png)
    path = SHARED / "real" / "ANN2.FLI"
    script = "\n".join([
        "from PIL import Image",
        "from flic.pillow import register",
        f"PNG, FILE, OPTIONS = {str(png)!r}, {str(path)!r}, {{}}",
        setup,
        "image = Image.open(FILE, **OPTIONS)",
        "image.seek(3)",
        "import hashlib",
        "print(image.format, hashlib.md5(image.convert('RGB').tobytes()).hexdigest())",
    ])
    result = run_python(script)
    assert result.returncode == 0, result.stderr
    format_name, checksum = result.stdout.split()
    assert format_name == expected
    if expected == "FLIC":
        assert checksum == golden()["ANN2.FLI"]["rgb24_md5"][3]


@pytest.mark.parametrize("format_name, options", [
    ("GIF", {}),
    ("WEBP", {"lossless": True}),
    ("PNG", {}),
])
def test_saving_an_animation(format_name, options):
    with Image.open(fixture("fli-speed-3.fli")) as image:
        ours = rgb_frames(image)
        durations = []
        for frame in ImageSequence.Iterator(image):
            durations.append(frame.info["duration"])
        assert sum(durations) == 300  # 7 frames of 3/70 s
        image.seek(0)
        saved = io.BytesIO()
        image.save(saved, format_name, save_all=True, **options)
    saved.seek(0)
    with Image.open(saved) as again:
        assert again.format == format_name
        assert again.n_frames == len(ours)
        assert rgb_frames(again) == ours


def test_the_manuals_recipe_makes_gifs_that_keep_each_files_loop(tmp_path):
    require_shared()
    folder = tmp_path / "animations"
    folder.mkdir()
    for name in sample_names():
        (folder / name).symlink_to(SHARED / "real" / name)
    run = run_python(readme_conversion(), cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    # The recipe takes the files named .fli and .flc, in either case.
    names = [name for name in sample_names() if (folder / name).with_suffix(".gif").exists()]
    assert len(names) >= len(sample_names()) // 2, names
    for name in names:
        with flic.open(SHARED / "real" / name) as animation:
            loop = animation.delay_ms * len(animation)
        with Image.open((folder / name).with_suffix(".gif")) as gif:
            # Pillow's GIF reader gives each frame's delay as the file stores it, in hundredths.
            shown = sum(frame.info.get("duration", 0) for frame in ImageSequence.Iterator(gif))
        assert abs(shown - loop) <= 10, f"{name}: the GIF loops in {shown} ms, the file in {loop:.1f} ms"


def test_only_whole_frames_of_a_cut_file():
    with Image.open(fixture("cut-in-frame-2.flc")) as image:
        assert image.n_frames == 2
        assert [frame.tobytes() for frame in ImageSequence.Iterator(image)] == [expected_indices(0),
                                                                                expected_indices(1)]
        with pytest.raises(EOFError):
            image.seek(2)


@pytest.mark.parametrize("name", ["too-large.flc", "header-only.flc", "magic-only.flc"])
def test_a_refused_flic_file_says_why(name):
    with pytest.raises(flic.FlicError) as caught:
        Image.open(fixture(name))
    assert name in str(caught.value)


def jpeg_whose_first_segment_looks_like_flic():
    """A JPEG whose first segment is 0x11AF bytes long: bytes 4 and 5 are FLI's magic."""
    plain = io.BytesIO()
    Image.new("RGB", (8, 8), "blue").save(plain, "JPEG")
    data = plain.getvalue()
    assert data[2:4] == b"\xff\xe0"  # the JFIF segment, replaced below
    rest = data[4 + struct.unpack(">H", data[4:6])[0]:]
    payload = b"http://ns.adobe.com/xap/1.0/\0" + b" " * (0x11AF - 2 - 29)
    return data[:2] + b"\xff\xe1" + struct.pack(">H", 0x11AF) + payload + rest


def pcx_whose_left_edge_looks_like_flic():
    """A grey 8 x 8 PCX whose picture starts at x = 0xAF11: bytes 4 and 5 are FLI's magic.
    Pillow loads its PCX reader only when the readers it loads first fail."""
    pixels = bytes(range(0, 256, 4))
    plain = io.BytesIO()
    Image.frombytes("L", (8, 8), pixels).save(plain, "PCX")
    data = bytearray(plain.getvalue())
    data[4:12] = struct.pack("<4H", 0xAF11, 0, 0xAF11 + 7, 7)
    return bytes(data), pixels


@pytest.mark.parametrize("make, format_name", [
    (lambda: (jpeg_whose_first_segment_looks_like_flic(), None), "JPEG"),
    (pcx_whose_left_edge_looks_like_flic, "PCX"),
])
def test_other_formats_that_share_the_magic_bytes_stay_theirs(make, format_name, tmp_path):
    data, pixels = make()
    assert data[4:6] in (b"\x11\xaf", b"\x12\xaf")
    path = tmp_path / "picture"
    path.write_bytes(data)
    # A fresh interpreter: Pillow has loaded only its commonest readers before the first open.
    result = run_python("from PIL import Image\nimport flic.pillow\nflic.pillow.register()\n"
                        f"image = Image.open({str(path)!r})\n"
                        "print(image.format, image.tobytes().hex())")
    assert result.returncode == 0, result.stderr
    shown_format, shown = result.stdout.split()
    assert shown_format == format_name
    if pixels is not None:
        assert bytes.fromhex(shown) == pixels


def test_a_file_object_and_closing():
    data = fixture("flc-speed-40.flc").read_bytes()
    with Image.open(io.BytesIO(data)) as image:
        image.seek(2)
        assert image.tobytes() == expected_indices(2)
        animation = image._animation
    assert animation.closed
    image = Image.open(io.BytesIO(data))
    image.load()
    image.close()
    assert image._animation.closed
