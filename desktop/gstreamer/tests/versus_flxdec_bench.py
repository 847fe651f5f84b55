#!/usr/bin/env python3
"""flicdemux against the stock FLI decoder, flxdec, side by side in one run: for each sample file
each element decodes the whole file into fakesink (filesrc ! ELEMENT ! fakesink sync=false),
the two taking turns, and the medians are printed with their ratio per frame delivered; then
the peak memory of a gst-launch-1.0 process for each. Prints figures and checks only that
both ran. The environment names the built plug-in as for the tests.

Usage: versus_flxdec_bench.py SHARED_DIR [--rounds N]
"""
import argparse
import math
import statistics
import subprocess
import time
from pathlib import Path

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402


def one_pass(element, path):
    """Seconds to EOS or error, and the frames delivered."""
    pipeline = Gst.parse_launch(f'filesrc location="{path}" ! {element} ! fakesink name=sink sync=false')
    frames = [0]
    sink = pipeline.get_by_name("sink")
    sink.get_static_pad("sink").add_probe(Gst.PadProbeType.BUFFER, lambda pad, info: frames.__setitem__(0, frames[0] + 1)
                                          or Gst.PadProbeReturn.OK)
    started = time.perf_counter()
    pipeline.set_state(Gst.State.PLAYING)
    pipeline.get_bus().timed_pop_filtered(30 * Gst.SECOND, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    elapsed = time.perf_counter() - started
    pipeline.set_state(Gst.State.NULL)
    return elapsed, frames[0]


def peak_kib(element, path):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", element,
                             "!", "fakesink", "sync=false"], capture_output=True, text=True, timeout=60)
    return int(result.stderr.strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shared")
    parser.add_argument("--rounds", type=int, default=7)
    arguments = parser.parse_args()
    Gst.init(None)
    for element in ("flicdemux", "flxdec"):
        if Gst.ElementFactory.find(element) is None:
            raise SystemExit(f"versus_flxdec_bench: no element {element}")
    files = sorted((Path(arguments.shared) / "real").iterdir())
    if not files:
        raise SystemExit("versus_flxdec_bench: no sample files")
    print(f"{'file':34} {'flicdemux':>18} {'flxdec':>18} {'time/frame':>11} {'peak KiB':>17} {'memory':>7}")
    ratios, memory_ratios = [], []
    for path in files:
        times = {"flicdemux": [], "flxdec": []}
        frames = {}
        for _ in range(arguments.rounds):
            for element in times:
                elapsed, count = one_pass(element, path)
                times[element].append(elapsed)
                frames[element] = count
        ours, theirs = (statistics.median(times[e]) for e in ("flicdemux", "flxdec"))
        peaks = {element: peak_kib(element, path) for element in times}
        per_frame = "no frame"
        if frames["flicdemux"] and frames["flxdec"]:
            ratio = (ours / frames["flicdemux"]) / (theirs / frames["flxdec"])
            ratios.append(ratio)
            per_frame = f"{ratio:.2f}"
        memory_ratios.append(peaks["flicdemux"] / peaks["flxdec"])
        print(f"{path.name:34} {ours * 1e3:8.2f} ms {frames['flicdemux']:4d} fr {theirs * 1e3:8.2f} ms {frames['flxdec']:4d} fr "
              f"{per_frame:>11} {peaks['flicdemux']:8d} {peaks['flxdec']:8d} {memory_ratios[-1]:7.2f}")
    geometric = lambda values: math.exp(sum(map(math.log, values)) / len(values))
    print(f"flicdemux over flxdec, geometric means: time per frame {geometric(ratios):.2f} "
          f"({len(ratios)} files where both give frames), peak memory {geometric(memory_ratios):.2f}")


if __name__ == "__main__":
    main()
