"""Where the package finds libflic and the reader module, and the errors that name the path
when either is missing."""

import os
import shutil
from pathlib import Path

import pytest

import flic
from conftest import expected_indices, fixture, run_python

BUILT_LIBRARY = Path(flic.__file__).resolve().parent.parent / "libflic.so"
PACKAGE = Path(flic.__file__).resolve().parent


@pytest.fixture
def lone_package(tmp_path):
    """A copy of the package with no library beside it."""
    shutil.copytree(PACKAGE, tmp_path / "flic", ignore=shutil.ignore_patterns("__pycache__"))
    return tmp_path


def read_one_frame(module=None):
    return ("import flic\n"
            f"with flic.open({str(fixture('flc-speed-40.flc'))!r}, module={module!r}) as a:\n"
            "    print(len(a[2].indices))\n")


# FLIC_LIBRARY as set for the copy without a library beside it, and the outcome.
LIBRARY_CASES = {
    "from FLIC_LIBRARY": (str(BUILT_LIBRARY), "108"),
    "FLIC_LIBRARY names a missing file": ("/nowhere/libflic.so", "FlicError library: /nowhere/libflic.so"),
    "FLIC_LIBRARY names no libflic": (os.environ.get("FLIC_READER_MODULE", ""), "it is not libflic"),
}


@pytest.mark.parametrize("case", LIBRARY_CASES)
def test_the_library_from_the_environment(case, lone_package):
    setting, expected = LIBRARY_CASES[case]
    code = ("try:\n" + "".join("    " + line + "\n" for line in read_one_frame().splitlines()) +
            "except flic.FlicError as error:\n"
            "    print('FlicError', error.status + ':', error)\n")
    result = run_python(code, env={"PYTHONPATH": str(lone_package), "FLIC_LIBRARY": setting}, cwd=lone_package)
    assert result.returncode == 0, result.stderr
    assert expected in result.stdout


def test_the_library_beside_the_package_comes_before_the_environment():
    result = run_python(read_one_frame(), env={"FLIC_LIBRARY": "/nowhere/libflic.so"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["108"]


def test_load_library():
    with pytest.raises(flic.FlicError, match="/nowhere/libflic.so: libflic cannot be loaded") as caught:
        flic.load_library("/nowhere/libflic.so")
    assert caught.value.status == "library"
    # The library in use stays; an animation keeps the library that opened it.
    with flic.open(fixture("flc-speed-40.flc")) as animation:
        flic.load_library(BUILT_LIBRARY)
        assert animation[2].indices == expected_indices(2)


@pytest.mark.parametrize("how", ["argument", "FLIC_READER_MODULE", "Pillow"])
def test_a_missing_module_is_named(how, tmp_path):
    missing = str(tmp_path / "libflicreader.so")
    if how == "argument":
        code = read_one_frame(module=missing)
        env = {}
    elif how == "FLIC_READER_MODULE":
        code = read_one_frame()
        env = {"FLIC_READER_MODULE": missing}
    else:
        code = ("import flic.pillow\nfrom PIL import Image\nflic.pillow.register()\n"
                f"flic.pillow.MODULE = {missing!r}\n"
                f"Image.open({str(fixture('flc-speed-40.flc'))!r})\n")
        env = {}
    result = run_python(code, env=env)
    assert result.returncode != 0
    assert "flic.FlicError" in result.stderr
    assert f"{missing}: cannot load the FLIC module" in result.stderr
