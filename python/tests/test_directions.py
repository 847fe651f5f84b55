"""Game unit files and every record: the layout, one direction played at its cycle's time,
all_records reaching the records past the header's count, and frames as RGBA with a
transparent index."""

import pytest

import flic

from conftest import expected_palette, fixture

DIRECTIONS, FRAMES_EACH, WIDTH, HEIGHT = 8, 3, 12, 9


def unit_indices(direction: int, frame: int) -> bytes:
    """unitAnimation's pictures (testkit/fixture_files.h)."""
    return bytes((i + 40 * frame + 13 * direction) & 255 for i in range(WIDTH * HEIGHT))


def record_indices(record: int) -> bytes:
    """Record ``record`` (from 0): each direction's frames, then its first picture again."""
    direction, frame = divmod(record, FRAMES_EACH + 1)
    return unit_indices(direction, 0 if frame == FRAMES_EACH else frame)


def test_the_layout_and_the_default_playback():
    with flic.open(fixture("unit-8x3.flc")) as animation:
        layout = animation.directions
        assert (layout.count, layout.frames_each, layout.offset, layout.canvas, layout.cycle_ms) == (
            8, 3, (5, 4), (30, 20), 300)
        assert layout.delay_ms == 100.0
        # Played as every reader plays it: the header's 24 frames at its own delay.
        assert len(animation) == 24 and animation.delay_ms == 134.0
        assert [frame.indices for frame in animation] == [record_indices(r) for r in range(24)]
        with pytest.raises(flic.FlicError, match="all_records"):
            next(animation.direction(0))
    with flic.open(fixture("flc-speed-40.flc")) as plain:
        assert plain.directions is None
        with pytest.raises(flic.FlicError, match="not laid out in directions"):
            next(plain.direction(0))


def test_all_records_reaches_every_record_and_each_direction():
    with flic.open(fixture("unit-8x3.flc"), all_records=True) as animation:
        assert len(animation) == DIRECTIONS * (FRAMES_EACH + 1)
        assert [frame.indices for frame in animation] == [record_indices(r) for r in range(len(animation))]
        for direction in (7, 0, 4):
            frames = list(animation.direction(direction))
            assert [frame.indices for frame in frames] == [unit_indices(direction, f) for f in range(FRAMES_EACH)]
            assert [frame.index for frame in frames] == [direction * 4 + f for f in range(FRAMES_EACH)]
            assert all(frame.duration_ms == 100.0 for frame in frames)
        with pytest.raises(IndexError):
            next(animation.direction(DIRECTIONS))
    # A file with nothing past its count plays as it is.
    with flic.open(fixture("flc-speed-40.flc"), all_records=True) as plain:
        assert len(plain) == 3


@pytest.mark.parametrize("index", [0, 45, 255])
def test_rgba_with_a_transparent_index(index):
    with flic.open(fixture("flc-speed-40.flc")) as animation:
        frame = animation.frame()
        rgba = frame.rgba(index)
        palette = expected_palette(fli=False)
        assert rgba == animation.rgba(index)
        for i, value in enumerate(frame.indices):
            pixel = rgba[4 * i:4 * i + 4]
            assert pixel[:3] == palette[3 * value:3 * value + 3]
            assert pixel[3] == (0 if value == index else 255)
        # Without an index every pixel is opaque, as the library gives it.
        assert frame.rgba() == animation.rgba()
        with pytest.raises(ValueError):
            frame.rgba(256)
