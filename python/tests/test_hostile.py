"""Damaged and crafted files, each in a fresh interpreter so that a crash shows as that file's
failure: every one either loads, and then every whole frame decodes, or raises FlicError
naming the file; the interpreter always lives. Under the sanitizer build the library and the
module run with AddressSanitizer (python/tests/ci.sh)."""

import pytest

from conftest import SHARED, fixture, hostile_files, require_shared, run_python

# Through the package, then through Pillow; one line of outcome each.
SCRIPT = """
import flic, flic.pillow
from PIL import Image, ImageSequence
try:
    with flic.open(PATH) as animation:
        frames = [frame.rgb() for frame in animation]
        try:
            animation.advance()
        except flic.FlicError as error:
            assert PATH in str(error), error
        print("package loaded", len(frames))
except flic.FlicError as error:
    assert PATH in str(error), error
    print("package refused", error.status)
flic.pillow.register()
try:
    with Image.open(PATH) as image:
        frames = [frame.convert("RGB").tobytes() for frame in ImageSequence.Iterator(image)]
        print("pillow loaded", len(frames))
except flic.FlicError as error:
    assert PATH in str(error), error
    print("pillow refused", error.status)
"""


def outcome(path):
    """The package's outcome, ["loaded", frames] or ["refused", status], once Pillow agrees."""
    result = run_python(f"PATH = {str(path)!r}\n" + SCRIPT)
    assert result.returncode == 0, f"{path.name}: exit {result.returncode}\n{result.stderr[-3000:]}"
    package, pillow = result.stdout.splitlines()
    assert package.split()[1:] == pillow.split()[1:], result.stdout
    return package.split()[1:]


@pytest.mark.parametrize("name", hostile_files())
def test_hostile_sample_files(name):
    require_shared()
    assert outcome(SHARED / "hostile" / name)[0] in ("loaded", "refused")


@pytest.mark.parametrize("name, expected", [
    ("cut-in-frame-2.flc", ["loaded", "2"]),
    ("frame-2-broken.flc", ["loaded", "2"]),
    ("too-large.flc", ["refused", "bad-input"]),
    ("header-only.flc", ["refused", "bad-input"]),
    ("magic-only.flc", ["refused", "bad-input"]),
])
def test_damaged_fixtures(name, expected):
    assert outcome(fixture(name)) == expected
