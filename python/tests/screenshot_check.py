"""The Python manual's folder-to-GIF lines, run as written, and the GIFs shown by a real browser.

    python3 -P python/tests/screenshot_check.py SHARED_DIR OUT_DIR

Links to sample files go into OUT_DIR/animations; the manual's code turns them into GIFs
there; headless Chromium shows each GIF on a page and takes a screenshot, whose picture must
be one of the file's own frames, pixel for pixel, as the package decodes them. The
screenshots stay in OUT_DIR.
"""

import re
import subprocess
import sys
from pathlib import Path

from PIL import Image

import flic

SAMPLES = ["ANN2.FLI", "2422.flc", "flc.hexpat.flc"]
README = Path(__file__).resolve().parents[2] / "docs" / "python.md"


def readme_conversion() -> str:
    """The Python block of the manual that converts a folder of FLIC files to GIF."""
    blocks = re.findall(r"```python\n(.*?)```", README.read_text(), re.S)
    for block in blocks:
        if ".gif" in block and "register()" in block:
            return block
    raise SystemExit(f"{README}: no Python block that converts FLIC files to GIF")


def screenshot(page: Path, size, out: Path) -> Image.Image:
    browser = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
         "--force-device-scale-factor=1", f"--window-size={size[0]},{size[1]}", f"--screenshot={out}",
         page.as_uri()],
        capture_output=True, text=True, timeout=120)
    if browser.returncode != 0 or not out.is_file():
        raise SystemExit(f"chromium failed ({browser.returncode}):\n{browser.stderr[-2000:]}")
    return Image.open(out).convert("RGB")


def main():
    shared, out = Path(sys.argv[1]), Path(sys.argv[2])
    folder = out / "animations"
    folder.mkdir(parents=True, exist_ok=True)
    for name in SAMPLES:
        link = folder / name
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(shared / "real" / name)
        gif = link.with_suffix(".gif")
        if gif.exists():
            gif.unlink()
    code = readme_conversion()
    subprocess.run([sys.executable, "-P", "-c", code], cwd=out, check=True)
    for name in SAMPLES:
        gif = (folder / name).with_suffix(".gif")
        with flic.open(folder / name) as animation:
            frames = {}
            for frame in animation:
                frames.setdefault(frame.rgb(), frame.index)
            size, count = (animation.width, animation.height), len(animation)
        page = out / f"{gif.stem}.html"
        page.write_text(f'<!doctype html><body style="margin:0;background:#f0f"><img src="animations/{gif.name}" '
                        'style="display:block"></body>')
        shot = screenshot(page, size, out / f"{gif.stem}.png")
        shown = shot.crop((0, 0) + size).tobytes()
        if shown not in frames:
            raise SystemExit(f"{name}: the browser shows no frame of the file (screenshot {out / gif.stem}.png)")
        print(f"{name}: chromium shows frame {frames[shown]} of {count} exactly ({out / gif.stem}.png)")


if __name__ == "__main__":
    main()
