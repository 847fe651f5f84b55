"""FLIC animations (FLI and FLC) for Python, read by the FLIC reader module through libflic.

    import flic

    with flic.open("intro.flc") as animation:
        print(animation.width, animation.height, len(animation), animation.delay_ms)
        for frame in animation:
            frame.indices   # width * height palette indices, top row first
            frame.palette   # 256 red, green, blue triples

Frames are numbered from 0 here, as Python sequences and Pillow number them (libflic and
JavaScript number them from 1). Only frames whose record is whole in the file are served and
counted: a file cut inside a frame plays the frames before it, round and round, and
``frame_count`` and ``len()`` are those frames, as in every other door; the header's own count
is ``header_frame_count``. Every failure is a FlicError (a ValueError) whose text names the file and what is
wrong.

Where libflic comes from, first match wins: a library given to load_library(); libflic.so
in the folder that holds this package (the build tree puts the package there); the path in
FLIC_LIBRARY; the installed library. The reader module is the one given to open(), else the
path in FLIC_READER_MODULE, else the installed module, as for every other host.
"""

from __future__ import annotations

import ctypes
import os
import sys
import sysconfig
import threading
from collections import OrderedDict
from pathlib import Path
from typing import IO, TYPE_CHECKING, Any, Iterator, List, NamedTuple, Optional, Tuple, Union

if TYPE_CHECKING:
    import numpy

__all__ = ["Animation", "Directions", "FlicError", "Frame", "FrameGroup", "Limits", "Stamp", "Writer", "default_limits",
           "load_library", "open", "write", "__version__"]

__version__ = "1.0.0"
API_VERSION = 1
LIBRARY_ENVIRONMENT_VARIABLE = "FLIC_LIBRARY"
_SONAME = f"libflic.so.{API_VERSION}"

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, IO[bytes]]


class FlicError(ValueError):
    """A FLIC file that cannot be read, or a library or module that cannot be loaded.

    ``status`` is the library's reason: "io", "not-flic", "bad-input", "module", "argument",
    "no-memory", or "library" when libflic itself is missing.
    """

    def __init__(self, message: str, status: str = "bad-input") -> None:
        super().__init__(message)
        self.status = status


_STATUS_NAMES = {1: "io", 2: "not-flic", 3: "bad-input", 4: "module", 5: "argument", 6: "no-memory"}


class _OpenOptions(ctypes.Structure):
    _fields_ = [
        ("module_path", ctypes.c_char_p),
        ("max_pixels", ctypes.c_uint64),
        ("max_file_bytes", ctypes.c_uint64),
    ]


class _FrameGroup(ctypes.Structure):
    _fields_ = [
        ("first_frame", ctypes.c_uint32),
        ("frames", ctypes.c_uint32),
        ("duration_ms", ctypes.c_uint32),
    ]


class FrameGroup(NamedTuple):
    """A frame shown for itself and the frames merged into it (see Animation.frame_groups)."""

    #: The frame shown, from 0.
    first: int
    #: How many frames it stands for, from ``first`` on.
    frames: int
    #: How long it is shown, in whole milliseconds.
    duration_ms: int


class _Directions(ctypes.Structure):
    _fields_ = [(name, ctypes.c_uint32) for name in
                ("count", "frames_each", "x", "y", "canvas_width", "canvas_height", "cycle_ms")]


_OPEN_ALL_RECORDS = 1
_handle = ctypes.c_void_p
_u8p = ctypes.POINTER(ctypes.c_uint8)
# name: (result, arguments)
_SIGNATURES: "dict[str, Tuple[Any, List[Any]]]" = {
    "flic_api_version": (ctypes.c_int, []),
    "flic_last_error": (ctypes.c_char_p, []),
    "flic_open_file": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(_OpenOptions), ctypes.POINTER(_handle)]),
    "flic_open_memory": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p,
                                        ctypes.POINTER(_OpenOptions), ctypes.POINTER(_handle)]),
    "flic_close": (None, [_handle]),
    "flic_width": (ctypes.c_uint32, [_handle]),
    "flic_height": (ctypes.c_uint32, [_handle]),
    "flic_default_options": (None, [ctypes.POINTER(_OpenOptions)]),
    "flic_frame_count": (ctypes.c_uint32, [_handle]),
    "flic_header_frame_count": (ctypes.c_uint32, [_handle]),
    "flic_delay_ms": (ctypes.c_double, [_handle]),
    "flic_frame_start_us": (ctypes.c_uint64, [_handle, ctypes.c_uint32]),
    "flic_frames_started_us": (ctypes.c_uint64, [_handle, ctypes.c_uint64]),
    "flic_frame_groups": (ctypes.c_size_t, [_handle, ctypes.c_uint32, ctypes.POINTER(_FrameGroup), ctypes.c_size_t]),
    "flic_aspect_x": (ctypes.c_uint32, [_handle]),
    "flic_aspect_y": (ctypes.c_uint32, [_handle]),
    "flic_is_flc": (ctypes.c_int, [_handle]),
    "flic_current_frame": (ctypes.c_uint32, [_handle]),
    "flic_frame_indices": (_u8p, [_handle]),
    "flic_frame_palette": (_u8p, [_handle]),
    "flic_frame_rgba": (ctypes.c_int, [_handle, ctypes.c_void_p, ctypes.c_size_t]),
    "flic_advance": (ctypes.c_int, [_handle]),
    "flic_seek": (ctypes.c_int, [_handle, ctypes.c_uint32]),
    "flic_has_stamp": (ctypes.c_int, [_handle]),
    "flic_stamp_width": (ctypes.c_uint32, [_handle]),
    "flic_stamp_height": (ctypes.c_uint32, [_handle]),
    "flic_stamp_indices": (_u8p, [_handle]),
    "flic_stamp_palette": (_u8p, [_handle]),
    "flic_open_file_with": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(_OpenOptions), ctypes.c_uint32,
                                           ctypes.POINTER(_handle)]),
    "flic_open_memory_with": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p,
                                             ctypes.POINTER(_OpenOptions), ctypes.c_uint32, ctypes.POINTER(_handle)]),
    "flic_direction_count": (ctypes.c_uint32, [_handle]),
    "flic_get_directions": (ctypes.c_int, [_handle, ctypes.POINTER(_Directions)]),
    "flic_direction_delay_ms": (ctypes.c_double, [_handle]),
    "flic_seek_direction": (ctypes.c_int, [_handle, ctypes.c_uint32, ctypes.c_uint32]),
}

_library: Optional[ctypes.CDLL] = None
_library_lock = threading.Lock()


def _installed_libraries() -> List[Path]:
    """Where an installed libflic may be beside the installed package."""
    here = Path(os.path.abspath(__file__)).parent
    if here.parent.name not in ("dist-packages", "site-packages") or len(here.parents) < 4:
        return []
    # <prefix>/lib/python3/dist-packages/flic: the library is in that prefix's library folder.
    prefix = here.parents[3]
    multiarch = sysconfig.get_config_var("MULTIARCH") or getattr(sys.implementation, "_multiarch", "")
    folders = ([prefix / "lib" / multiarch] if multiarch else []) + [prefix / "lib"]
    return [folder / _SONAME for folder in folders]


def _bind(library: ctypes.CDLL, where: str) -> ctypes.CDLL:
    for name, (result, arguments) in _SIGNATURES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise FlicError(f"{where}: the library has no function {name}; it is not libflic", "library") from None
        function.restype = result
        function.argtypes = arguments
    version = int(library.flic_api_version())
    if version < API_VERSION:
        raise FlicError(f"{where}: libflic speaks version {version} of its interface; this package needs "
                        f"{API_VERSION}", "library")
    return library


def _load(path: Union[str, Path]) -> ctypes.CDLL:
    try:
        return _bind(ctypes.CDLL(str(path)), str(path))
    except OSError as error:
        raise FlicError(f"{path}: libflic cannot be loaded: {error}", "library") from None


def load_library(path: Union[str, "os.PathLike[str]"]) -> None:
    """Uses the libflic at ``path`` from now on, for every animation opened after this call."""
    global _library
    library = _load(Path(path))
    with _library_lock:
        _library = library


def _find_library() -> ctypes.CDLL:
    beside = Path(os.path.abspath(__file__)).parent.parent / "libflic.so"
    if beside.is_file():
        return _load(beside)
    setting = os.environ.get(LIBRARY_ENVIRONMENT_VARIABLE)
    if setting:
        # A library asked for by name is that one or none: no other is taken in its place.
        if not Path(setting).is_file():
            raise FlicError(f"{setting}: there is no libflic there ({LIBRARY_ENVIRONMENT_VARIABLE} names it)",
                            "library")
        return _load(setting)
    for path in _installed_libraries():
        if path.is_file():
            return _load(path)
    try:
        return _bind(ctypes.CDLL(_SONAME), _SONAME)
    except OSError:
        raise FlicError(f"libflic is not found: not at {beside}, {LIBRARY_ENVIRONMENT_VARIABLE} is not set, "
                        f"and the dynamic linker finds no {_SONAME}", "library") from None


def _lib() -> ctypes.CDLL:
    global _library
    with _library_lock:
        if _library is None:
            _library = _find_library()
        return _library


def _error(lib: ctypes.CDLL, status: int, fallback: str) -> FlicError:
    text: Optional[bytes] = lib.flic_last_error()
    message = text.decode("utf-8", "replace") if text else ""
    return FlicError(message or fallback, _STATUS_NAMES.get(status, "bad-input"))


def _encode_path(path: Union[str, "os.PathLike[str]"]) -> bytes:
    encoded = os.fsencode(os.fspath(path))
    # C would stop at the NUL and open another file than the one named, as os.open refuses to.
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return encoded


class _Picture:
    """Palette indices and their palette, copied out of the library once."""

    __slots__ = {
        "width": "The picture's width in pixels.",
        "height": "The picture's height in pixels.",
        "indices": "``width * height`` palette indices (bytes), rows back to back, top row first.",
        "palette": "768 bytes: 256 red, green, blue triples.",
    }

    def __init__(self, width: int, height: int, indices: bytes, palette: bytes) -> None:
        self.width: int = width
        self.height: int = height
        self.indices: bytes = indices
        self.palette: bytes = palette

    def rgb(self) -> bytes:
        """The picture as RGB24, rows back to back, each index looked up in the palette."""
        out = bytearray(len(self.indices) * 3)
        for channel in range(3):
            table = bytes(self.palette[channel::3])
            out[channel::3] = self.indices.translate(table)
        return bytes(out)

    def rgba(self, transparent: Optional[int] = None) -> bytes:
        """The picture as RGBA, rows back to back: alpha 255, and 0 for the pixels of palette
        index ``transparent`` (0 to 255) when one is given, such as a game file's key colour."""
        if transparent is not None and not 0 <= transparent <= 255:
            raise ValueError(f"a palette index is 0 to 255, not {transparent}")
        out = bytearray(len(self.indices) * 4)
        for channel in range(3):
            out[channel::4] = self.indices.translate(bytes(self.palette[channel::3]))
        alpha = bytes(0 if index == transparent else 255 for index in range(256))
        out[3::4] = self.indices.translate(alpha)
        return bytes(out)

    def __array__(self, dtype: Any = None) -> "numpy.ndarray[Any, Any]":
        """numpy.asarray(picture): the indices of shape (height, width), without a copy."""
        indices = self.array()
        if dtype is None:
            return indices
        converted: "numpy.ndarray[Any, Any]" = indices.astype(dtype)
        return converted

    def __buffer__(self, flags: int) -> memoryview:
        """memoryview(picture): the indices, read-only, without a copy (Python 3.12 and later)."""
        return memoryview(self.indices)

    def array(self) -> "numpy.ndarray[Any, Any]":
        """The indices as a read-only NumPy array of shape (height, width), without a copy."""
        array: "numpy.ndarray[Any, Any]" = _numpy().frombuffer(self.indices, dtype="uint8")
        return array.reshape(self.height, self.width)

    def rgb_array(self) -> "numpy.ndarray[Any, Any]":
        """The picture as a NumPy array of shape (height, width, 3)."""
        np = _numpy()
        palette = np.frombuffer(self.palette, dtype="uint8").reshape(256, 3)
        # take() is several times faster than indexing with the array, for the same result.
        colours: "numpy.ndarray[Any, Any]" = palette.take(self.array(), axis=0)
        return colours


class Frame(_Picture):
    """One frame of an animation; it stays valid when the animation moves on or closes."""

    __slots__ = {
        "index": "The frame's number, from 0.",
        "duration_ms": "How long the frame is shown, in milliseconds (exact: FLI's 1/70 s are not rounded).",
    }

    def __init__(self, index: int, width: int, height: int, indices: bytes, palette: bytes,
                 duration_ms: float) -> None:
        super().__init__(width, height, indices, palette)
        self.index: int = index
        self.duration_ms: float = duration_ms

    def __repr__(self) -> str:
        return f"<flic.Frame {self.index} {self.width}x{self.height}>"


class Directions:
    """The layout of a game unit file (see flictool(1), DIRECTIONS)."""

    __slots__ = {
        "count": "The directions.",
        "frames_each": "The frames of each direction.",
        "offset": "Where the picture stands on the canvas, (x, y).",
        "canvas": "The canvas, (width, height).",
        "cycle_ms": "One direction's whole cycle, in milliseconds.",
        "delay_ms": "Each frame's share of the cycle, in milliseconds.",
    }

    def __init__(self, raw: _Directions, delay_ms: float) -> None:
        self.count: int = int(raw.count)
        self.frames_each: int = int(raw.frames_each)
        self.offset: Tuple[int, int] = (int(raw.x), int(raw.y))
        self.canvas: Tuple[int, int] = (int(raw.canvas_width), int(raw.canvas_height))
        self.cycle_ms: int = int(raw.cycle_ms)
        self.delay_ms: float = delay_ms

    def __repr__(self) -> str:
        return (f"<flic.Directions {self.count} of {self.frames_each} frames at {self.offset} "
                f"on {self.canvas[0]}x{self.canvas[1]}, {self.cycle_ms} ms a cycle>")


class Stamp(_Picture):
    """The postage stamp: a small picture of the animation with a colour-cube palette."""

    __slots__ = ()

    def __repr__(self) -> str:
        return f"<flic.Stamp {self.width}x{self.height}>"


def _numpy() -> Any:
    try:
        import numpy
    except ImportError:
        raise ImportError("NumPy is not installed; Frame.indices and Frame.rgb() need no NumPy") from None
    return numpy


# The frames kept when indexing goes backwards: every step back otherwise decodes again from
# frame 0, so that reading 8000 frames last to first took 43 s.
_FRAMES_KEPT_BYTES = 64 << 20


class Animation:
    """An open FLIC animation, positioned on one frame (frame 0 after the open).

    It is a sequence of its whole frames: ``len()``, ``animation[i]`` and iteration, frames
    numbered from 0. Use it as a context manager or call close(). One animation is for one
    thread at a time; calls from several threads are taken one after another.
    """

    def __init__(self, lib: ctypes.CDLL, handle: ctypes.c_void_p, name: str, all_records: bool = False) -> None:
        # The library that made the handle serves it to the end, whatever load_library does.
        self._lib = lib
        self._handle: Optional[ctypes.c_void_p] = handle
        self._lock = threading.Lock()
        self._name = name
        self._width = int(lib.flic_width(handle))
        self._height = int(lib.flic_height(handle))
        self._frame_count = int(lib.flic_frame_count(handle))
        self._header_frame_count = int(lib.flic_header_frame_count(handle))
        self._delay_ms = float(lib.flic_delay_ms(handle))
        aspect = (int(lib.flic_aspect_x(handle)), int(lib.flic_aspect_y(handle)))
        self._aspect = aspect if aspect[0] and aspect[1] else None
        self._kind = "FLC" if lib.flic_is_flc(handle) else "FLI"
        self._has_stamp = bool(lib.flic_has_stamp(handle))
        self._all_records = all_records
        self._directions: Optional[Directions] = None
        raw = _Directions()
        if lib.flic_direction_count(handle) and lib.flic_get_directions(handle, ctypes.byref(raw)) == 0:
            self._directions = Directions(raw, float(lib.flic_direction_delay_ms(handle)))
        # Frames decoded on the way to one asked for behind the current frame, newest last.
        self._kept: "OrderedDict[int, Frame]" = OrderedDict()
        self._kept_most = max(1, _FRAMES_KEPT_BYTES // (self._width * self._height + 768))

    @property
    def name(self) -> str:
        """The name the error texts start with: the path, or the name given for bytes."""
        return self._name

    @property
    def width(self) -> int:
        """The picture's width in pixels."""
        return self._width

    @property
    def height(self) -> int:
        """The picture's height in pixels."""
        return self._height

    @property
    def frame_count(self) -> int:
        """The frames the animation plays: those whole in the file (``len()`` is the same)."""
        return self._frame_count

    @property
    def whole_frames(self) -> int:
        """The same as frame_count, by its earlier name."""
        return self._frame_count

    @property
    def header_frame_count(self) -> int:
        """The frames of one loop as the file's header counts them, whole or not."""
        return self._header_frame_count

    @property
    def delay_ms(self) -> float:
        """The delay between frames in milliseconds, exact (a fraction for FLI's 1/70 s)."""
        return self._delay_ms

    @property
    def aspect(self) -> Optional[Tuple[int, int]]:
        """The pixel aspect (x, y): x pixels across are as long as y down; None when unsaid."""
        return self._aspect

    @property
    def kind(self) -> str:
        """"FLI" (magic 0xAF11) or "FLC" (0xAF12)."""
        return self._kind

    @property
    def has_stamp(self) -> bool:
        """Whether the file carries a postage stamp."""
        return self._has_stamp

    @property
    def all_records(self) -> bool:
        """Whether every frame record is a frame (flic.open's all_records)."""
        return self._all_records

    @property
    def directions(self) -> "Optional[Directions]":
        """The game layout of directions, or None for a file without one."""
        return self._directions

    def close(self) -> None:
        """Frees what the library holds for the animation; closing twice is allowed."""
        with self._lock:
            if self._handle:
                self._lib.flic_close(self._handle)
                self._handle = None

    @property
    def closed(self) -> bool:
        """Whether close() has been called."""
        return not self._handle

    def __enter__(self) -> "Animation":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None):
            try:
                self.close()
            except Exception:  # at interpreter exit the library may be gone already
                pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else f"{self.width}x{self.height}, {self.frame_count} frames"
        return f"<flic.Animation {self.name!r} {self.kind} {state}>"

    def _open_handle(self) -> ctypes.c_void_p:
        if not self._handle:
            raise FlicError(f"{self.name}: the animation is closed", "argument")
        return self._handle

    def __len__(self) -> int:
        """The frames the animation plays (frame_count)."""
        return self._frame_count

    def tell(self) -> int:
        """The number of the frame now decoded, from 0."""
        with self._lock:
            return int(self._lib.flic_current_frame(self._open_handle())) - 1

    def seek(self, index: int) -> None:
        """Decodes frame ``index`` (from 0); going back starts again from frame 0.

        Raises IndexError outside 0..frame_count-1 and FlicError when the frame cannot be
        decoded; the animation then stays on the frame it was on.
        """
        index = int(index)
        if not 0 <= index < self._frame_count:
            if 0 <= index < self._header_frame_count:
                raise IndexError(f"{self.name}: frame {index} is not whole in the file, which holds frames 0 to "
                                 f"{self._frame_count - 1} of {self._header_frame_count}")
            raise IndexError(f"{self.name}: there is no frame {index}; the frames are 0 to {self._frame_count - 1}")
        with self._lock:
            handle = self._open_handle()
            lib = self._lib
            if lib.flic_current_frame(handle) == index + 1:
                return
            status = int(lib.flic_seek(handle, index + 1))
            if status:
                raise _error(lib, status, f"{self.name}: frame {index} cannot be decoded")

    def advance(self) -> int:
        """Decodes the next frame, frame 0 again after the last; answers the new frame's number."""
        with self._lock:
            handle = self._open_handle()
            lib = self._lib
            status = int(lib.flic_advance(handle))
            if status:
                raise _error(lib, status, f"{self.name}: the next frame cannot be decoded")
            return int(lib.flic_current_frame(handle)) - 1

    # -- timeline ------------------------------------------------------------------------
    def frame_start_us(self, index: int) -> int:
        """Where frame ``index`` (from 0; whole_frames: the next loop) starts, in microseconds
        after frame 0, rounded: every frame lasts the exact delay, so a player that shows each
        frame from its start keeps the file's pace however long it plays."""
        if int(index) < 0:
            raise IndexError(f"{self.name}: there is no frame {index}")
        with self._lock:
            return int(self._lib.flic_frame_start_us(self._open_handle(), min(int(index), 0xFFFFFFFE) + 1))

    def frame_at_us(self, us: int) -> int:
        """The frame due ``us`` microseconds after frame 0 started, counted on past the loop's
        end (take it modulo whole_frames); 0 when the file gives no delay."""
        with self._lock:
            return int(self._lib.flic_frames_started_us(self._open_handle(), max(0, int(us))))

    def frame_groups(self, shortest_ms: int = 0) -> List[FrameGroup]:
        """The whole frames as a player shows them when it shows none for less than
        ``shortest_ms``: shorter frames are merged into groups, the first of each shown for the
        group's time, in whole milliseconds whose rounding is carried so that a loop lasts the
        file's own time. With 0 every frame is a group of its own."""
        shortest = min(max(0, int(shortest_ms)), 0xFFFFFFFF)
        with self._lock:
            handle = self._open_handle()
            lib = self._lib
            groups = (_FrameGroup * max(1, self.whole_frames))()
            count = lib.flic_frame_groups(handle, shortest, groups, self.whole_frames)
            if count == 0 and self.whole_frames > 0:
                raise _error(lib, 6, f"{self.name}: the frame timeline cannot be made")
        return [FrameGroup(g.first_frame - 1, g.frames, g.duration_ms) for g in groups[:count]]

    def frame(self) -> Frame:
        """The frame now decoded, its indices and palette copied once."""
        with self._lock:
            return self._frame_held(self._open_handle())

    def _frame_held(self, handle: ctypes.c_void_p) -> Frame:
        # The lock is held.
        lib = self._lib
        indices_pointer, palette_pointer = lib.flic_frame_indices(handle), lib.flic_frame_palette(handle)
        if not indices_pointer or not palette_pointer:
            raise FlicError(f"{self.name}: the library serves no picture", "module")
        indices = ctypes.string_at(indices_pointer, self.width * self.height)
        palette = ctypes.string_at(palette_pointer, 768)
        index = int(lib.flic_current_frame(handle)) - 1
        return Frame(index, self.width, self.height, indices, palette, self.delay_ms)

    def _read_into(self, destination: "ctypes.Array[ctypes.c_char]") -> bytes:
        """Copies the frame's indices into destination (width * height bytes, e.g. over a
        bytearray that an image maps) and answers its palette: one copy, no new buffer."""
        with self._lock:
            handle = self._open_handle()
            lib = self._lib
            indices_pointer, palette_pointer = lib.flic_frame_indices(handle), lib.flic_frame_palette(handle)
            if not indices_pointer or not palette_pointer:
                raise FlicError(f"{self.name}: the library serves no picture", "module")
            ctypes.memmove(destination, indices_pointer, self.width * self.height)
            return ctypes.string_at(palette_pointer, 768)

    def rgba(self, transparent: Optional[int] = None) -> bytes:
        """The frame now decoded as RGBA (alpha 255), rows back to back; with ``transparent``,
        the pixels of that palette index have alpha 0 (see Frame.rgba)."""
        if transparent is not None:
            return self.frame().rgba(transparent)
        with self._lock:
            handle = self._open_handle()
            size = self.width * self.height * 4
            out = ctypes.create_string_buffer(size)
            status = int(self._lib.flic_frame_rgba(handle, out, size))
            if status:
                raise _error(self._lib, status, f"{self.name}: the frame cannot be converted")
            return out.raw

    def __getitem__(self, index: int) -> Frame:
        """Frame ``index`` (negative: from the end). Going backwards, the frames decoded on the
        way to it are kept (up to 64 MiB of them) and later ones asked for are served from
        there, which leaves the animation on the frame it stands on."""
        if index < 0:
            index += self._frame_count
        kept = self._kept.get(index)
        if kept is not None:
            self._kept.move_to_end(index)
            return kept
        if self._kept_most == 1 or not 0 <= index < self._frame_count or index >= self.tell():
            self.seek(index)
            return self.frame()
        # Back to frame 0 anyway: on the way, the frames just before the one asked for.
        first = max(0, index - self._kept_most + 1)
        self.seek(first)
        frame = self.frame()
        self._keep(frame)
        while frame.index < index:
            self.advance()
            frame = self.frame()
            self._keep(frame)
        return frame

    def _keep(self, frame: Frame) -> None:
        self._kept[frame.index] = frame
        self._kept.move_to_end(frame.index)
        while len(self._kept) > self._kept_most:
            self._kept.popitem(last=False)

    def __iter__(self) -> Iterator[Frame]:
        """Every whole frame once, from frame 0; the animation is left on the last."""
        for index in range(self._frame_count):
            # One turn of the lock a frame: the step and the copy together.
            with self._lock:
                handle = self._open_handle()
                if int(self._lib.flic_current_frame(handle)) != index + 1:
                    status = int(self._lib.flic_seek(handle, index + 1))
                    if status:
                        raise _error(self._lib, status, f"{self.name}: frame {index} cannot be decoded")
                frame = self._frame_held(handle)
            yield frame

    def direction(self, direction: int) -> Iterator[Frame]:
        """The frames of direction ``direction`` (from 0) once round, each with its share of
        the cycle as its duration; needs an animation opened with ``all_records=True``, as the
        last direction lies past the header's count. ``Frame.index`` is the frame's place among
        all records."""
        layout = self.directions
        if layout is None:
            raise FlicError(f"{self.name}: the file is not laid out in directions", "argument")
        if not self.all_records:
            raise FlicError(f"{self.name}: open it with all_records=True to play its directions", "argument")
        if not 0 <= direction < layout.count:
            raise IndexError(f"{self.name}: there is no direction {direction}; they are 0 to {layout.count - 1}")
        for number in range(1, layout.frames_each + 1):
            with self._lock:
                handle = self._open_handle()
                status = self._lib.flic_seek_direction(handle, direction, number)
                if status:
                    raise _error(self._lib, status, f"{self.name}: direction {direction} cannot be played")
            frame = self.frame()
            frame.duration_ms = layout.delay_ms
            yield frame

    # -- the stamp -----------------------------------------------------------------------
    @property
    def stamp(self) -> Optional[Stamp]:
        """The postage stamp, or None when the file has none."""
        if not self.has_stamp:
            return None
        with self._lock:
            handle = self._open_handle()
            lib = self._lib
            width, height = int(lib.flic_stamp_width(handle)), int(lib.flic_stamp_height(handle))
            indices_pointer = lib.flic_stamp_indices(handle)
            palette_pointer = lib.flic_stamp_palette(handle)
            if not indices_pointer or not palette_pointer or not width or not height:
                return None
            return Stamp(width, height, ctypes.string_at(indices_pointer, width * height),
                         ctypes.string_at(palette_pointer, 768))


class Limits(NamedTuple):
    """What an open takes at most."""

    max_pixels: int
    max_file_bytes: int


def _default_limits(lib: ctypes.CDLL) -> Limits:
    options = _OpenOptions()
    lib.flic_default_options(ctypes.byref(options))
    return Limits(int(options.max_pixels), int(options.max_file_bytes))


def default_limits() -> Limits:
    """The limits an open takes when none is given, as libflic sets them."""
    return _default_limits(_lib())


def _options(module: Optional[Union[str, "os.PathLike[str]"]], max_pixels: Optional[int],
             max_file_bytes: Optional[int]) -> _OpenOptions:
    if (max_pixels or 0) < 0 or (max_file_bytes or 0) < 0:
        raise ValueError(f"limits cannot be negative (max_pixels={max_pixels}, max_file_bytes={max_file_bytes})")
    # ctypes would keep such a number modulo 2**64: 2**64 + 1 would become a limit of 1.
    if (max_pixels or 0) >= 1 << 64 or (max_file_bytes or 0) >= 1 << 64:
        raise ValueError(f"limits must be below 2**64 (max_pixels={max_pixels}, max_file_bytes={max_file_bytes})")
    return _OpenOptions(_encode_path(module) if module else None, max_pixels or 0, max_file_bytes or 0)


def open(source: Source, *, name: Optional[str] = None, module: Optional[Union[str, "os.PathLike[str]"]] = None,
         max_pixels: Optional[int] = None, max_file_bytes: Optional[int] = None, all_records: bool = False) -> Animation:
    """Opens a FLIC animation and decodes its frame 0.

    ``source`` is a path, the file's bytes, or a binary file object (read from where it
    stands to its end). ``name`` starts the error texts for bytes and file objects.
    ``module`` is the reader module to load (default: FLIC_READER_MODULE, else the installed
    one). ``max_pixels`` lowers the largest picture from the default, the most any host takes;
    ``max_file_bytes`` sets the largest file; default_limits() gives both defaults (4096 x 4096
    pixels, 256 MiB). With ``all_records``, every frame record after frame 0 is a frame, the ring
    frame and the records past the header's count included, as ``flictool --all-records``
    exports them.
    """
    flags = _OPEN_ALL_RECORDS if all_records else 0
    lib = _lib()
    options = _options(module, max_pixels, max_file_bytes)
    handle = _handle()
    if isinstance(source, (str, os.PathLike)):
        label = os.fspath(source)
        status = lib.flic_open_file_with(_encode_path(source), ctypes.byref(options), flags, ctypes.byref(handle))
    else:
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = bytes(source) if not isinstance(source, bytes) else source
            label = name or "<bytes>"
        elif hasattr(source, "read"):
            label = name or str(getattr(source, "name", "<file>"))
            limit = max_file_bytes or _default_limits(lib).max_file_bytes
            # One byte past the limit is enough for the library to refuse a larger file.
            data = source.read(limit + 1)
            if not isinstance(data, bytes):
                raise TypeError(f"{label}: the file object gives {type(data).__name__}, not bytes")
        else:
            raise TypeError(f"flic.open takes a path, bytes or a binary file, not {type(source).__name__}")
        status = lib.flic_open_memory_with(data, len(data), label.encode("utf-8", "surrogateescape"),
                                           ctypes.byref(options), flags, ctypes.byref(handle))
    if status or not handle:
        raise _error(lib, status, f"{label}: the file cannot be opened")
    return Animation(lib, handle, label, all_records)


# Writing, on libflic's write calls.
from flic._write import Writer, write  # noqa: E402
