"""Runs the shell examples of the README, of docs/*.md and of flictool's manual, as written.

    python3 docs/tests/run_examples.py BUILD_DIR

Every ```sh (or bash, shell) block is run, or marked just above its fence with
``<!-- not run: REASON -->``; a block marked ``<!-- file: NAME -->`` (of any language) is
written as NAME before the document's shell blocks run. Each document's blocks run in turn with bash in a
scratch folder of their own that stands for the project's folder: build/gcc is BUILD_DIR,
the animations the examples name (intro.flc, animation.flc, a.fli, intro.fli, animations/)
are sample files, HOME is an empty folder, flictool is on the PATH, and every block has
BLOCK_SECONDS to finish. The manual's EXAMPLES lines run the same way, one block. The sample
files come from FLIC_SHARED_DIR or ../shared/flic; without them the run is skipped (exit 77),
and fails under CI=true.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BLOCK_SECONDS = 300
SHELLS = ("sh", "bash", "shell")
# The animations the examples name, as sample files.
ANIMATIONS = {
    "intro.flc": "2422.flc",
    "animation.flc": "2422.flc",
    "a.fli": "a.fli",
    "intro.fli": "ANN2.FLI",
    "animations/ANN2.FLI": "ANN2.FLI",
    "animations/2422.flc": "2422.flc",
}
# What a program that exits 0 all the same says of a failure (GIMP's batch mode).
FAILURE_TEXTS = ("execution error",)
FENCE = re.compile(r"^```(\S*)\n(.*?)^```\s*$", re.M | re.S)
MARK = re.compile(r"<!--\s*(not run|file):\s*(.*?)\s*-->\s*\Z", re.S)


class Block:
    def __init__(self, document, line, language, text, mark, value):
        self.document, self.line, self.language, self.text = document, line, language, text
        self.mark, self.value = mark, value

    def where(self):
        return f"{self.document.relative_to(ROOT)}:{self.line}"


def blocks_of(document):
    """The fenced blocks of a Markdown file, each with the mark in the lines just above it."""
    text = document.read_text()
    found = []
    for match in FENCE.finditer(text):
        before = text[:match.start()].rstrip("\n")
        mark = MARK.search(before[-300:])
        line = text.count("\n", 0, match.start()) + 1
        found.append(Block(document, line, match.group(1), match.group(2),
                           mark.group(1) if mark else None, mark.group(2) if mark else None))
    return found


def manual_examples(manual):
    """The EXAMPLES section of a man page, as one shell block."""
    text = manual.read_text()
    section = re.search(r"^\.SH EXAMPLES\n\.nf\n(.*?)^\.fi", text, re.M | re.S)
    if not section:
        raise SystemExit(f"{manual}: no EXAMPLES section")
    lines = section.group(1).replace("\\-", "-").replace("\\e", "\\")
    line = text.count("\n", 0, section.start()) + 3
    return Block(manual, line, "sh", lines, None, None)


def scratch_project(base, build, shared):
    """A folder standing for the project's, where the examples may write what they like."""
    project = base / "project"
    (project / "build").mkdir(parents=True)
    (project / "build" / "gcc").symlink_to(build)
    for name, sample in ANIMATIONS.items():
        path = project / name
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(shared / "real" / sample, path)
    home = base / "home"
    home.mkdir()
    return project, home


def run_block(block, project, home, build):
    environment = {
        "PATH": f"{build / 'flictool'}:{os.environ.get('PATH', '/usr/bin:/bin')}",
        "HOME": str(home),
        "LC_ALL": "C.UTF-8",
        "TMPDIR": str(home.parent),
        # GIMP and other X programs find no display: batch mode needs none.
        "XDG_RUNTIME_DIR": str(home.parent),
    }
    script = "set -e -o pipefail\n" + block.text
    try:
        run = subprocess.run(["bash", "-c", script], cwd=project, env=environment, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=BLOCK_SECONDS)
    except subprocess.TimeoutExpired:
        return f"{block.where()}: still running after {BLOCK_SECONDS} s"
    failed = [text for text in FAILURE_TEXTS if text in run.stdout + run.stderr]
    if run.returncode != 0 or failed:
        return (f"{block.where()}: exit {run.returncode}{', ' + failed[0] if failed else ''}\n{block.text}"
                f"--- stderr ---\n{run.stderr[-3000:]}")
    return None


def main():
    build = Path(sys.argv[1]).resolve()
    shared = Path(os.environ.get("FLIC_SHARED_DIR") or ROOT.parent / "shared" / "flic")
    if not (shared / "real").is_dir():
        if os.environ.get("CI") == "true":
            raise SystemExit(f"run_examples.py: sample files missing at {shared}")
        print(f"run_examples.py: sample files not found at {shared}; the examples are not run")
        return 77
    documents = [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))
    failures, ran, marked = [], 0, 0
    with tempfile.TemporaryDirectory(prefix="flic-examples-") as scratch:
        for index, document in enumerate(documents + [ROOT / "docs" / "flictool.1"]):
            base = Path(scratch) / str(index)
            project, home = scratch_project(base, build, shared)
            blocks = [manual_examples(document)] if document.suffix == ".1" else blocks_of(document)
            for block in blocks:
                if block.mark == "file":
                    (project / block.value).write_text(block.text)
            for block in blocks:
                if block.language not in SHELLS or block.mark == "file":
                    continue
                if block.mark == "not run":
                    if not block.value:
                        failures.append(f"{block.where()}: marked not run without a reason")
                    marked += 1
                    continue
                failure = run_block(block, project, home, build)
                ran += 1
                print(f"{'FAIL' if failure else 'ok  '} {block.where()}")
                if failure:
                    failures.append(failure)
    print(f"{ran} shell examples run, {marked} marked as not run")
    if failures:
        print("\n\n".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
