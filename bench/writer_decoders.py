"""Independent decoders on an original FLIC file and on its re-encoding, each judged against
the frames the module serves (through the flic package): prints, per decoder, how the original
and the re-encoded file decode, as "exact", "exact*" (6-bit palette widened otherwise, every
component within 3), "n/N" (frames that differ, or that are missing) or "fails".

    PYTHONPATH=BUILD/python FLIC_READER_MODULE=BUILD/libflicreader.so \
        python3 bench/writer_decoders.py ORIGINAL REENCODED
"""

import subprocess
import sys
import tempfile

import flic


def module_frames(path):
    with flic.open(path) as animation:
        return animation.width, animation.height, [frame.rgb() for frame in animation]


def ffmpeg_frames(path, count, size):
    out = subprocess.run(["ffmpeg", "-v", "quiet", "-i", path, "-frames:v", str(count), "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True).stdout
    return [out[i:i + size] for i in range(0, len(out) - size + 1, size)]


def gstreamer_frames(path, count, size):
    with tempfile.NamedTemporaryFile(suffix=".rgb") as sink:
        # flxdec gives nothing for a file that comes in one buffer (under filesrc's 4 KiB blocks),
        # whoever wrote it; smaller blocks keep that apart from how the file is coded.
        subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={path}", "blocksize=1024", "!", "flxdec", "!", "videoconvert", "!",
                        "video/x-raw,format=RGB", "!", "filesink", f"location={sink.name}"], capture_output=True)
        out = open(sink.name, "rb").read()
    return [out[i:i + size] for i in range(0, len(out) - size + 1, size)][:count]


def pillow_frames(path, count, size):
    from PIL import Image
    frames = []
    with Image.open(path, formats=["FLI"]) as image:
        for i in range(count):
            image.seek(i)
            frames.append(image.convert("RGB").tobytes())
    return frames


def judge(reference, frames):
    if not frames:
        return "fails"
    differ = sum(1 for i, want in enumerate(reference) if i >= len(frames) or frames[i] != want)
    if differ == 0:
        return "exact"
    close = all(i < len(frames) and max(abs(a - b) for a, b in zip(frames[i], want)) <= 3
                for i, want in enumerate(reference))
    return "exact*" if close else f"{differ}/{len(reference)}"


def main():
    original, reencoded = sys.argv[1], sys.argv[2]
    width, height, reference = module_frames(original)
    size = width * height * 3
    answers = []
    for decoder in (ffmpeg_frames, gstreamer_frames, pillow_frames):
        row = []
        for path in (original, reencoded):
            try:
                row.append(judge(reference, decoder(path, len(reference), size)))
            except Exception:
                row.append("fails")
        answers.append(" / ".join(row))
    print(" | ".join(answers))


if __name__ == "__main__":
    main()
