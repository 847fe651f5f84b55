"""A Pillow plug-in that reads FLIC animations through the FLIC reader module.

    import flic.pillow
    from PIL import Image

    flic.pillow.register()
    with Image.open("intro.flc") as image:      # format "FLIC", mode "P"
        image.save("intro.gif", save_all=True)

Saving writes FLC (or FLI for a name ending in .fli, or fli=True) through libflic:

    first.save("out.flc", save_all=True, append_images=rest, duration=[40, 40, 80], loop=0)

"P" images keep their indices and palettes; others are quantised to 256 colours. A FLIC file
has one delay, so durations that differ are held by repeating frames at their common step, or
else all frames take the commonest one (with a warning); loop must be 0, as FLIC always loops.

register() puts the format ahead of every other one, Pillow's own FLI reader included, so
that it wins whether Pillow has loaded its readers yet or not; Image.open(f,
formats=["FLI"]) still reaches Pillow's own. The reader module is found as for flic.open:
FLIC_READER_MODULE, else the installed one, unless MODULE is set here.
"""

from __future__ import annotations

import ctypes
import math
import os
from typing import Any, List, Optional

from PIL import Image, ImageFile, ImagePalette

import flic
import flic._write

FORMAT = "FLIC"
EXTENSIONS = (".flc", ".fli", ".cel")
MIME_TYPE = "video/x-flic"

#: The reader module Pillow's images load; None: FLIC_READER_MODULE, else the installed one.
MODULE: Optional[str] = None


def _accept(prefix: bytes) -> bool:
    # The magic: FLI 0xAF11 or FLC 0xAF12, little-endian at byte 4. The library decides the rest.
    return len(prefix) >= 6 and prefix[4:6] in (b"\x11\xaf", b"\x12\xaf")


def _another_format_accepts(prefix: bytes) -> bool:
    # Before its first failure Image.open has only the commonest readers loaded (no TIFF).
    Image.init()
    for format_id in list(Image.ID):
        if format_id in (FORMAT, "FLI"):
            continue
        accept = Image.OPEN.get(format_id, (None, None))[1]
        if accept is None:
            continue  # a format without a check claims nothing by its prefix
        try:
            answer = accept(prefix)
        except Exception:
            continue
        if answer and not isinstance(answer, (str, bytes)):
            return True
    return False


def _shown_ms(delay_ms: float, index: int) -> int:
    """Frame index's duration in milliseconds, a whole number of hundredths of a second, the
    rounding carried from frame to frame: Pillow's GIF writer keeps only whole hundredths, and
    so the loop lasts the file's own time, within 5 ms, however many frames it has."""
    def at(k: int) -> int:
        return 10 * math.floor(k * delay_ms / 10 + 0.5)
    return at(index + 1) - at(index)


class FlicImageFile(ImageFile.ImageFile):
    """A FLIC animation as a Pillow image: mode "P", one frame at a time, each with its palette."""

    format = FORMAT
    format_description = "FLIC animation (FLI, FLC)"
    _close_exclusive_fp_after_loading = False

    def _open(self) -> None:
        name = self.filename or getattr(self.fp, "name", None) or "<FLIC>"
        if isinstance(name, bytes):
            name = os.fsdecode(name)
        start = self.fp.tell()
        prefix = self.fp.read(16)
        self.fp.seek(start)
        try:
            # The whole file goes to the library, which decodes every frame; Pillow never maps it.
            self._animation = flic.open(self.fp, name=str(name), module=MODULE)
        except flic.FlicError as error:
            # Two bytes of magic can occur in other formats (a JPEG's first segment length):
            # a file that another reader takes is that reader's, and only a FLIC file that
            # nothing else claims is answered with the library's reason.
            if error.status == "not-flic" or _another_format_accepts(prefix):
                raise SyntaxError(str(error)) from error
            raise
        if len(self._animation) == 0:
            self._animation.close()
            raise flic.FlicError(f"{name}: the file has no whole frame", "bad-input")
        self._set_mode("P")
        self._size = (self._animation.width, self._animation.height)
        self.tile: List[Any] = []  # load() below decodes; there is nothing for Pillow's decoders
        self._frame = 0
        self._loaded_frame = -1
        # The frame's indices, the image core that maps them (made at the first load), and the
        # palette that core has.
        self._indices = bytearray()
        self._destination: Optional["ctypes.Array[ctypes.c_char]"] = None
        self._mapped: Any = None
        self._palette_bytes = b""
        self.info["loop"] = 0  # FLIC animations play round and round
        self.info["duration"] = _shown_ms(self._animation.delay_ms, 0)

    def _set_mode(self, mode: str) -> None:
        # Newer Pillows keep the mode behind a read-only property.
        if isinstance(getattr(type(self), "mode", None), property):
            self._mode = mode
        else:
            self.mode = mode

    @property
    def n_frames(self) -> int:
        return len(self._animation)

    @property
    def is_animated(self) -> bool:
        return len(self._animation) > 1

    def tell(self) -> int:
        return self._frame

    def seek(self, frame: int) -> None:
        if not self._seek_check(frame):
            return
        self._animation.seek(frame)  # a frame that cannot be decoded raises FlicError here
        self._frame = frame
        self.info["duration"] = _shown_ms(self._animation.delay_ms, frame)

    def load(self) -> Any:
        if self._loaded_frame != self._frame and self.tile is not None:
            if self._animation.closed:
                raise ValueError("Operation on closed image")
            # seek() decoded the frame. Its indices go straight into the one buffer the image
            # maps, as Pillow's own readers decode into the image: no new image, no decoder.
            # The image is read-only, so Pillow copies it first should anything draw on it.
            if self._mapped is None or self._destination is None:
                self._indices = bytearray(self.size[0] * self.size[1])
                self._destination = (ctypes.c_char * len(self._indices)).from_buffer(self._indices)
                self._mapped = Image.core.map_buffer(self._indices, self.size, "raw", 0, ("P", 0, 1))
            palette = self._animation._read_into(self._destination)
            current = getattr(self, "im", None)  # Pillow keeps it untyped
            if current is not self._mapped or palette != self._palette_bytes:
                self.palette = ImagePalette.raw("RGB", palette)
                self._palette_bytes = palette
            self.im = self._mapped
            self.readonly = 1
            self._loaded_frame = self._frame
        return super().load()

    def close(self) -> None:
        animation = getattr(self, "_animation", None)
        if animation is not None:
            animation.close()
        super().close()

    def __exit__(self, *exc_info: object) -> None:
        animation = getattr(self, "_animation", None)
        if animation is not None:
            animation.close()
        super().__exit__(*exc_info)


def register() -> None:
    """Registers format "FLIC" ahead of every other format; calling it again does no harm."""
    Image.register_open(FORMAT, FlicImageFile, _accept)
    # Image.open tries formats in the order of Image.ID, and Pillow appends its own readers
    # as it loads them: first place keeps Pillow's FLI reader from ever seeing the file first.
    while FORMAT in Image.ID:
        Image.ID.remove(FORMAT)
    Image.ID.insert(0, FORMAT)
    Image.register_extensions(FORMAT, list(EXTENSIONS))
    Image.register_mime(FORMAT, MIME_TYPE)
    _register_save()


# Saving: im.save("x.flc", save_all=True, append_images=[...], duration=[...], loop=0).

def _palette_frame(frame: Image.Image) -> "tuple[bytes, bytes]":
    """A frame as palette indices and 768 bytes of palette: "P" images as they are, others
    quantised to 256 colours by Pillow."""
    if frame.mode != "P":
        frame = frame.convert("RGB").quantize(256)
    palette = frame.getpalette() or []
    palette = bytes(palette[:768]) + bytes(768 - min(len(palette), 768))
    return frame.tobytes(), palette


def _frames_of(image: Image.Image, save_all: bool, append: list) -> "list[Image.Image]":
    from PIL import ImageSequence

    frames = []
    for source in [image] + (append if save_all else []):
        if save_all and getattr(source, "n_frames", 1) > 1:
            frames.extend(frame.copy() for frame in ImageSequence.Iterator(source))
        else:
            frames.append(source.copy() if source is not image else source)
    return frames


def _save(image: Image.Image, fp, filename, save_all: bool = False) -> None:
    info = image.encoderinfo
    frames = _frames_of(image, save_all or info.get("save_all", False), list(info.get("append_images", [])))
    duration = info.get("duration", image.info.get("duration", 100))
    durations = list(duration) if isinstance(duration, (list, tuple)) else [duration] * len(frames)
    if len(durations) != len(frames):
        raise ValueError(f"{len(durations)} durations for {len(frames)} frames")
    loop = info.get("loop", 0)
    if loop not in (0, None):
        # A FLIC file has no count of plays: its players loop for ever.
        raise ValueError("a FLIC file always loops (loop=0); it cannot hold a count of plays")
    name = os.fsdecode(filename) if isinstance(filename, bytes) else str(filename or "")
    fli = info.get("fli", name.lower().endswith(".fli"))
    width, height = frames[0].size
    for frame in frames:
        if frame.size != (width, height):
            raise ValueError(f"every frame must be {width} x {height}, not {frame.size[0]} x {frame.size[1]}")
    delay, repeats, note = flic._write.one_delay([float(d) for d in durations])
    if note:
        import warnings

        warnings.warn(note, stacklevel=3)
    with flic.Writer(None, width, height, fli=fli, stamp=info.get("stamp", False)) as writer:
        for frame, times in zip(frames, repeats):
            indices, palette = _palette_frame(frame)
            for _ in range(times):
                writer.add(indices, palette, delay)
        data = writer.close()
    fp.write(data)


def _save_all(image: Image.Image, fp, filename) -> None:
    _save(image, fp, filename, save_all=True)


def _register_save() -> None:
    Image.register_save(FORMAT, _save)
    Image.register_save_all(FORMAT, _save_all)
