"""What the tests share: the sample files, the fixtures and fresh interpreters.

Run with the build tree's package on PYTHONPATH (<build>/python) and FLIC_READER_MODULE
naming the built module; python/tests/ci.sh does both. The sample files are FLIC_SHARED_DIR
(default: the shared folder beside the project); without them the tests that need them
skip, and fail under CI=true. The fixtures are the ones the build wrote beside the package.
"""

import hashlib
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import flic

HERE = Path(__file__).resolve().parent
SHARED = Path(os.environ.get("FLIC_SHARED_DIR") or HERE.parents[2] / "shared" / "flic")
FIXTURES = Path(flic.__file__).resolve().parent.parent / "fixtures"


def require_shared() -> Path:
    if not (SHARED / "golden.json").is_file():
        if os.environ.get("CI") == "true":
            pytest.fail(f"sample files missing at {SHARED}")
        pytest.skip(f"sample files not found at {SHARED}; place the shared folder beside the project")
    return SHARED


def golden() -> dict:
    with open(require_shared() / "golden.json") as f:
        return json.load(f)["files"]


def md5(data: bytes) -> str:
    return hashlib.md5(data).hexdigest()


def fixture(name: str) -> Path:
    path = FIXTURES / name
    if not path.is_file():
        pytest.fail(f"fixture {path} is missing: build the project first (it writes them)")
    return path


def expected_indices(frame: int, width: int = 12, height: int = 9) -> bytes:
    """The fixtures' pictures, as make_fixtures.cpp writes them."""
    return bytes((i + 40 * frame) & 255 for i in range(width * height))


def expected_palette(fli: bool) -> bytes:
    values = [(7 * i) & 255 for i in range(768)]
    # FLI stores COLOR_64: six bits a component, read back times four.
    return bytes((v >> 2) * 4 for v in values) if fli else bytes(values)


def run_python(code: str, env: dict = None, cwd=None) -> subprocess.CompletedProcess:
    """Runs code in a fresh interpreter with this one's environment plus env."""
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", code], env=environment, cwd=cwd,
                          capture_output=True, text=True, timeout=120)


def sample_names():
    """The real sample files' names, for parametrising; empty without the sample files."""
    path = SHARED / "golden.json"
    if not path.is_file():
        return ["(sample files missing)"]
    with open(path) as f:
        return sorted(json.load(f)["files"])


def hostile_files():
    folder = SHARED / "hostile"
    if not folder.is_dir():
        return ["(sample files missing)"]
    return sorted(p.name for p in folder.iterdir() if p.is_file())
