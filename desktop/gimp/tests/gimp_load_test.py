"""GIMP in batch mode opens FLIC files through the plug-in: every sample file with every frame as
a layer equal to golden.json, named with its delay; extensionless names by content; fixtures for
the image type, the resolution, cut files and the layer budget; hostile files fail with the
plug-in's own message. One GIMP process, in a private profile under a temporary HOME, answers
for every file.

Environment: FLIC_GIMP_PLUGINS (a folder of plug-in folders: the FLIC plug-in and the test's
reporter), FLIC_READER_MODULE, FLIC_SHARED_DIR, FLIC_FIXTURES; GIMP_CONSOLE (default
gimp-console-2.10)."""

import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

SHARED = os.environ.get("FLIC_SHARED_DIR", "")
FIXTURES = os.environ["FLIC_FIXTURES"]
PLUGINS = os.environ["FLIC_GIMP_PLUGINS"]
GIMP = os.environ.get("GIMP_CONSOLE", "gimp-console-2.10")
LOAD_PROC = "file-flic-load"

work = None
results = {}
gimp_output = ""


def real_files():
    folder = os.path.join(SHARED, "real")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def hostile_files():
    folder = os.path.join(SHARED, "hostile")
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def fixture(name):
    return os.path.join(FIXTURES, name)


def extensionless(path):
    """A link to `path` whose name has no extension (the sample files are never copied)."""
    return os.path.join(work, "plain", os.path.basename(path).replace(".", "-"))


def header_delay_ms(path):
    with open(path, "rb") as f:
        header = f.read(20)
    magic, = struct.unpack_from("<H", header, 4)
    speed, = struct.unpack_from("<I", header, 16)
    return speed * 1000.0 / 70.0 if magic == 0xAF11 else float(speed)


def expected_names(path, count):
    """Whole milliseconds that carry the rounding, so that the layers add up to the file's time."""
    delay = header_delay_ms(path)
    ends = [int(delay * n + 0.5) for n in range(count + 1)]
    return [f"Frame {n} ({ends[n] - ends[n - 1]} ms) (replace)" for n in range(1, count + 1)]


def run_gimp(cases, run="run", extra_env=None):
    """Runs GIMP once over [(procedure, path)] and answers {(procedure, path): result}."""
    global gimp_output
    home = os.path.join(work, run, "home")
    profile = os.path.join(work, run, "profile")
    os.makedirs(os.path.join(profile, "plug-ins"))
    os.makedirs(home)
    for name in os.listdir(PLUGINS):
        os.symlink(os.path.join(PLUGINS, name), os.path.join(profile, "plug-ins", name))
    listing = os.path.join(work, run, "list.txt")
    report = os.path.join(work, run, "report.txt")
    with open(listing, "w") as f:
        f.writelines(f"{procedure} {path}\n" for procedure, path in cases)
    env = dict(os.environ, HOME=home, GIMP2_DIRECTORY=profile, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"))
    env.pop("DISPLAY", None)
    env.update(extra_env or {})
    command = [GIMP, "-i", "-d", "-f", "-b",
               f'(flic-test-layer-digests RUN-NONINTERACTIVE "{listing}" "{report}")', "-b", "(gimp-quit 0)"]
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=600)
    if run == "run":
        gimp_output = done.stdout
    with open(report) as f:
        lines = f.read().splitlines()
    if not lines or lines[-1] != "END":
        raise AssertionError(f"the report stops early:\n{lines[-5:]}\nGIMP said:\n{done.stdout[-3000:]}")
    answers = {}
    iterator = iter(cases)
    current = None
    for line in lines[:-1]:
        kind, _, rest = line.partition(" ")
        if kind == "FILE":
            key = next(iterator)
            assert key[1] == rest, (key, rest)
            current = answers[key] = {"layers": []}
        elif kind == "ERROR":
            current["error"] = rest
        elif kind == "IMAGES":
            current["images_left"] = int(rest.split(" ")[1])
        elif kind == "IMAGE":
            base, width, height, xres, yres = rest.split(" ")
            current.update(base=base, width=int(width), height=int(height), xres=float(xres), yres=float(yres))
        elif kind == "LAYER":
            digest, _, name = rest.partition(" ")
            current["layers"].append((digest, name))
    return answers


def setUpModule():
    global work, results
    if not os.path.isdir(os.path.join(SHARED, "real")):
        if os.environ.get("CI") == "true":
            raise RuntimeError(f"the sample files are missing at {SHARED}")
        raise unittest.SkipTest(f"the sample files are missing at {SHARED}")
    if shutil.which(GIMP) is None:
        raise RuntimeError(f"{GIMP} is not installed (the gimp package has it)")
    work = tempfile.mkdtemp(prefix="flic-gimp-test-")
    os.makedirs(os.path.join(work, "plain"))
    cases = []
    for path in real_files():
        os.symlink(path, extensionless(path))
        cases += [("auto", path), ("auto", extensionless(path))]
    for path in hostile_files():
        cases += [(LOAD_PROC, path), ("auto", path)]
    for name in ["steady-palette.flc", "palette-in-frame-2.flc", "stamp-0x0.flc", "aspect-6-5.flc", "aspect-1-65535.flc",
                 "cut-in-frame-3.flc", "many-empty-frames.flc", "many-small-frames.flc", "not-flic.fli"]:
        cases.append(("auto", fixture(name)))
    # A FIFO nobody writes to: the plug-in must not wait in the open for a writer.
    os.mkfifo(os.path.join(work, "pipe.flc"))
    cases.append((LOAD_PROC, os.path.join(work, "pipe.flc")))
    results = run_gimp(cases)


def tearDownModule():
    if work is not None:
        shutil.rmtree(work, ignore_errors=True)


def fixture_md5s(name):
    with open(fixture(name) + ".md5") as f:
        return f.read().split()


class RealFiles(unittest.TestCase):
    def test_every_frame_is_a_layer_equal_to_golden(self):
        with open(os.path.join(SHARED, "golden.json")) as f:
            golden = json.load(f)["files"]
        for path in real_files():
            name = os.path.basename(path)
            with self.subTest(file=name):
                result = results[("auto", path)]
                self.assertNotIn("error", result)
                expected = golden[name]
                self.assertEqual((result["width"], result["height"]), (expected["width"], expected["height"]))
                self.assertEqual([digest for digest, _ in result["layers"]], expected["rgb24_md5"])
                # The built-in loader names its layers without delays and, in batch mode, makes one.
                self.assertEqual([layer for _, layer in result["layers"]],
                                 expected_names(path, len(expected["rgb24_md5"])))

    def test_a_file_without_extension_is_found_by_content(self):
        for path in real_files():
            with self.subTest(file=os.path.basename(path)):
                self.assertEqual(results[("auto", extensionless(path))], results[("auto", path)])

    def test_a_palette_that_changes_makes_an_rgb_image(self):
        # UNTITLED.F changes its palette in every frame.
        self.assertEqual(results[("auto", os.path.join(SHARED, "real", "UNTITLED.F"))]["base"], "rgb")


class Fixtures(unittest.TestCase):
    def test_image_type_follows_the_palette(self):
        for name, base in [("steady-palette.flc", "indexed"), ("palette-in-frame-2.flc", "rgb"),
                           ("stamp-0x0.flc", "indexed")]:
            with self.subTest(file=name):
                result = results[("auto", fixture(name))]
                self.assertEqual(result["base"], base)
                self.assertEqual([digest for digest, _ in result["layers"]], fixture_md5s(name))

    def test_pixel_aspect_becomes_the_resolution(self):
        square = results[("auto", fixture("steady-palette.flc"))]
        wide = results[("auto", fixture("aspect-6-5.flc"))]
        tall = results[("auto", fixture("aspect-1-65535.flc"))]
        self.assertEqual(square["xres"], square["yres"])
        # Six pixels across are as long as five down: six to the inch across for five down.
        self.assertAlmostEqual(wide["xres"] / wide["yres"], 6 / 5, places=3)
        self.assertEqual(wide["yres"], square["yres"])
        # Beyond GIMP's largest resolution the aspect is cut there, and the file still opens.
        self.assertEqual((tall["xres"], tall["yres"]), (square["xres"], 1048576.0))
        self.assertEqual([digest for digest, _ in tall["layers"]], fixture_md5s("aspect-1-65535.flc"))

    def test_a_cut_file_opens_its_whole_frames(self):
        result = results[("auto", fixture("cut-in-frame-3.flc"))]
        self.assertEqual([digest for digest, _ in result["layers"]], fixture_md5s("cut-in-frame-3.flc"))
        self.assertRegex(gimp_output, r"Only frames 1 to 2 of 4 were opened: .*frame 3")

    def test_refusals_name_the_file_and_the_reason(self):
        for name, reason in [("many-empty-frames.flc", r"17 frames of 4096 x 4096 pixels: more than 268435456 pixels"),
                             ("many-small-frames.flc", r"4097 frames: more than 4096 layers"),
                             ("not-flic.fli", r"not.*FLIC|FLIC.*not")]:
            with self.subTest(file=name):
                result = results[("auto", fixture(name))]
                self.assertEqual(result["layers"], [])
                self.assertIn(name, result["error"])
                self.assertRegex(result["error"], reason)

    def test_a_fifo_is_refused_at_once(self):
        result = results[(LOAD_PROC, os.path.join(work, "pipe.flc"))]
        self.assertEqual(result["layers"], [])
        self.assertIn("pipe.flc", result["error"])
        self.assertIn("not a regular file", result["error"])


class FailedLoads(unittest.TestCase):
    def test_a_load_that_fails_after_some_layers_leaves_no_image(self):
        shim = os.environ.get("FLIC_FAILING_ADVANCE", "")
        if not shim:
            self.skipTest("no failing flic_advance to preload (a sanitizer build)")
        # The step to frame 2 fails: frame 1's layer was made.
        path = fixture("steady-palette.flc")
        failed = run_gimp([("auto", path)], "failing",
                          {"LD_PRELOAD": shim, "FLIC_TEST_FAIL_ADVANCE": "1"})[("auto", path)]
        self.assertEqual(failed["layers"], [])
        self.assertIn("error", failed)
        self.assertEqual(failed["images_left"], 0)


class HostileFiles(unittest.TestCase):
    def test_fail_with_the_plug_ins_message_or_open(self):
        for path in hostile_files():
            for procedure in (LOAD_PROC, "auto"):
                with self.subTest(file=os.path.basename(path), procedure=procedure):
                    result = results[(procedure, path)]
                    if "error" in result:
                        # A crash would leave GIMP's own text about the plug-in instead.
                        self.assertNotRegex(result["error"], "(?i)plug-in crashed|returned no return values")
                        if procedure == LOAD_PROC:
                            self.assertIn(os.path.basename(path), result["error"])
                    else:
                        self.assertGreater(len(result["layers"]), 0)
        self.assertNotRegex(gimp_output, r"(?i)plug-in .*crashed|AddressSanitizer|runtime error")


if __name__ == "__main__":
    unittest.main()
