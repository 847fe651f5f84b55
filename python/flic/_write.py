"""Writing FLIC files through libflic's write calls: flic.write() and flic.Writer."""

from __future__ import annotations

import ctypes
import math
import os
import warnings
from collections import Counter
from typing import Iterable, List, Optional, Sequence, Tuple, Union

import flic

_u8p = ctypes.POINTER(ctypes.c_uint8)


class _WriterOptions(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_uint32),
        ("height", ctypes.c_uint32),
        ("fli", ctypes.c_int),
        ("stamp", ctypes.c_int),
        ("no_ring_frame", ctypes.c_int),
        ("no_strict_compat", ctypes.c_int),
        ("aspect_x", ctypes.c_uint16),
        ("aspect_y", ctypes.c_uint16),
    ]


_WRITE_SIGNATURES = {
    "flic_writer_open_file": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(_WriterOptions), ctypes.POINTER(ctypes.c_void_p)]),
    "flic_writer_open_memory": (ctypes.c_int, [ctypes.POINTER(_WriterOptions), ctypes.POINTER(ctypes.c_void_p)]),
    "flic_writer_add_frame": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                             ctypes.c_size_t, ctypes.c_double]),
    "flic_writer_close": (ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(_u8p), ctypes.POINTER(ctypes.c_size_t)]),
    "flic_writer_abort": (None, [ctypes.c_void_p]),
    "flic_writer_stored_delay_ms": (ctypes.c_double, [ctypes.c_void_p]),
    "flic_free": (None, [ctypes.c_void_p]),
}


def _write_lib() -> ctypes.CDLL:
    lib = flic._lib()
    if getattr(lib, "_flic_write_bound", False):
        return lib
    for name, (result, arguments) in _WRITE_SIGNATURES.items():
        try:
            function = getattr(lib, name)
        except AttributeError:
            raise flic.FlicError(f"libflic has no {name}: it is older than the write calls", "library") from None
        function.restype = result
        function.argtypes = arguments
    lib._flic_write_bound = True
    return lib


Target = Union[str, "os.PathLike[str]", None]


class Writer:
    """Writes a FLIC file frame by frame; holds a few frames, never the whole animation.

        with flic.Writer("out.flc", 320, 200) as writer:
            writer.add(indices, palette, delay_ms=40)

    ``target`` is a path (written under a temporary name and renamed into place by close(), so
    nothing is left behind when the write fails or an exception leaves the ``with``), or None
    for bytes, which close() answers. ``fli`` writes FLI (delays in 1/70 s); by default a path
    ending in .fli does. The file has one delay: frame 0's; a later frame whose delay would be
    stored otherwise raises FlicError.
    """

    def __init__(self, target: Target, width: int, height: int, *, fli: Optional[bool] = None, stamp: bool = False,
                 ring_frame: bool = True, strict_compat: bool = True, aspect: Optional[Tuple[int, int]] = None):
        self._lib = _write_lib()
        if fli is None:
            fli = target is not None and os.fspath(target).lower().endswith(".fli")
        if not (0 <= width < 2 ** 32 and 0 <= height < 2 ** 32):
            raise flic.FlicError(f"a picture of {width} x {height} cannot be written", "argument")
        aspect_x, aspect_y = aspect or (0, 0)
        options = _WriterOptions(width, height, int(bool(fli)), int(bool(stamp)), int(not ring_frame),
                                 int(not strict_compat), aspect_x & 0xFFFF, aspect_y & 0xFFFF)
        self._handle = ctypes.c_void_p()
        self._name = os.fspath(target) if target is not None else "<bytes>"
        if target is not None:
            status = self._lib.flic_writer_open_file(os.fsencode(os.fspath(target)), ctypes.byref(options),
                                                     ctypes.byref(self._handle))
        else:
            status = self._lib.flic_writer_open_memory(ctypes.byref(options), ctypes.byref(self._handle))
        if status or not self._handle:
            raise flic._error(self._lib, status, f"{self._name}: cannot be written")
        self.width, self.height, self.fli = width, height, bool(fli)

    def add(self, indices: bytes, palette: bytes, delay_ms: Optional[float] = None) -> None:
        """Adds a frame: width * height indices and 768 bytes of palette (256 RGB triples)."""
        if not self._handle:
            raise ValueError(f"{self._name}: the writer is closed")
        indices, palette = bytes(indices), bytes(palette)
        status = self._lib.flic_writer_add_frame(self._handle, indices, len(indices), palette, len(palette),
                                                 -1.0 if delay_ms is None else float(delay_ms))
        if status:
            raise flic._error(self._lib, status, f"{self._name}: the frame cannot be written")

    @property
    def stored_delay_ms(self) -> float:
        """The delay the file keeps, once frame 0 is added: FLI counts 1/70 s, FLC whole ms."""
        return self._lib.flic_writer_stored_delay_ms(self._handle) if self._handle else 0.0

    def close(self) -> Optional[bytes]:
        """Finishes the file; answers its bytes for a writer of bytes."""
        if not self._handle:
            return None
        handle, self._handle = self._handle, ctypes.c_void_p()
        data = _u8p()
        size = ctypes.c_size_t()
        memory = self._name == "<bytes>"
        status = self._lib.flic_writer_close(handle, ctypes.byref(data) if memory else None,
                                             ctypes.byref(size) if memory else None)
        if status:
            raise flic._error(self._lib, status, f"{self._name}: cannot be finished")
        if not memory:
            return None
        try:
            return ctypes.string_at(data, size.value)
        finally:
            self._lib.flic_free(data)

    def abort(self) -> None:
        """Drops what was written; a path is left as it was."""
        if self._handle:
            handle, self._handle = self._handle, ctypes.c_void_p()
            self._lib.flic_writer_abort(handle)

    def __enter__(self) -> "Writer":
        return self

    def __exit__(self, kind, value, traceback) -> None:
        if kind is None:
            self.close()
        else:
            self.abort()

    def __del__(self) -> None:
        if getattr(self, "_handle", None):
            self.abort()


def one_delay(durations: Sequence[float]) -> Tuple[float, List[int], str]:
    """A FLIC file has one delay. For frames of these durations: the delay, how many times each
    frame is written, and a note when that is not the frames' own timing. Frames of different
    durations are held by repeating them at the durations' common step when it is 10 ms or
    more (and at most quadruples the frames); else every frame gets the commonest duration."""
    if not durations:
        return 0.0, [], ""
    if all(d == durations[0] for d in durations):
        return float(durations[0]), [1] * len(durations), ""
    whole = [max(0, round(d)) for d in durations]
    step = 0
    for d in whole:
        step = math.gcd(step, d)
    repeats = [max(1, d // step) for d in whole] if step >= 10 else []
    if repeats and sum(repeats) <= min(4 * len(durations), 65535):
        return float(step), repeats, (f"durations differ and a FLIC file has one delay: every {step} ms a frame, "
                                      f"longer frames repeated ({sum(repeats)} frames from {len(durations)})")
    common = Counter(durations).most_common(1)[0][0]
    return float(common), [1] * len(durations), (f"durations differ and a FLIC file has one delay: every frame "
                                                 f"is shown {common} ms")


FrameLike = Union["flic.Frame", Tuple[bytes, bytes]]


def write(target: Target, frames: Iterable[FrameLike], *, delay_ms: Optional[Union[float, Sequence[float]]] = None,
          size: Optional[Tuple[int, int]] = None, fli: Optional[bool] = None, stamp: bool = False,
          ring_frame: bool = True, strict_compat: bool = True, aspect: Optional[Tuple[int, int]] = None) -> Optional[bytes]:
    """Writes frames to a FLIC file at ``target`` (None: answers the bytes).

        flic.write("out.flc", [(indices, palette), ...], delay_ms=40, size=(320, 200))
        flic.write("copy.fli", flic.open("in.fli"))     # another animation's frames, kind and aspect

    Each frame is a flic.Frame or an (indices, palette) pair of width * height bytes and 768
    bytes; pairs need ``size``. ``delay_ms`` is every frame's delay, or one per frame; by
    default a flic.Frame's own duration, else 100 ms. Durations that differ are made one delay
    as one_delay() says, with a warning.
    """
    if isinstance(frames, flic.Animation):
        # Another animation's frames keep its kind (unless the name says) and its aspect.
        if fli is None and (target is None or not os.fspath(target).lower().endswith((".fli", ".flc"))):
            fli = frames.kind == "FLI"
        aspect = aspect or frames.aspect
    frames = list(frames)
    if not frames:
        raise flic.FlicError(f"{os.fspath(target) if target is not None else '<bytes>'}: an animation needs at "
                             "least one frame", "argument")
    pairs, own = [], []
    for frame in frames:
        if isinstance(frame, flic.Frame):
            pairs.append((frame.indices, frame.palette))
            own.append(frame.duration_ms)
            size = size or (frame.width, frame.height)
        else:
            indices, palette = frame
            pairs.append((indices, palette))
            own.append(100.0)
    if size is None:
        raise flic.FlicError("the frames' size is needed: give size=(width, height)", "argument")
    if delay_ms is None:
        durations = own
    elif isinstance(delay_ms, (int, float)):
        durations = [float(delay_ms)] * len(pairs)
    else:
        durations = [float(d) for d in delay_ms]
        if len(durations) != len(pairs):
            raise flic.FlicError(f"{len(durations)} delays for {len(pairs)} frames", "argument")
    delay, repeats, note = one_delay(durations)
    if note:
        warnings.warn(note, stacklevel=2)
    with Writer(target, size[0], size[1], fli=fli, stamp=stamp, ring_frame=ring_frame, strict_compat=strict_compat,
                aspect=aspect) as writer:
        for (indices, palette), times in zip(pairs, repeats):
            for _ in range(times):
                writer.add(indices, palette, delay)
        return writer.close()
