"""Chinese text conversion between UTF-16LE, UTF-16BE, UTF-8, GBK, Big5 and
GB18030, and between the traditional and the simplified typeface, over the
wenkit library (libwenkit.so.1).

    >>> import wenkit
    >>> wenkit.convert("头发".encode("gbk"), "BIG5").decode("big5")
    '頭髮'
    >>> wenkit.convert_text("头发", "Traditional")
    '頭髮'
    >>> with wenkit.Converter("BIG5", "GBK") as c:
    ...     big5 = c.feed("头".encode("gbk")) + c.feed("发".encode("gbk")) + c.finish()
    >>> big5.decode("big5")
    '頭髮'

The library is looked for in this order: the file that WENKIT_LIBRARY
names, beside this module (where pip install puts it), in the lib folder of
the install this module belongs to (make install), and where the system's
loader looks.
"""

import ctypes
import errno as _errno
import os
import threading
from types import TracebackType
from typing import Iterator, Optional, Type, Union

__all__ = [
    "HTML", "NCR", "NO_UTF8_MARK", "ConversionError", "Converter", "DataFileError", "Error",
    "__version__", "convert", "convert_text", "detect",
]

HTML = 0x1  # rewrite the charset that HTML meta tags declare
NCR = 0x2  # decode decimal numeric character references
NO_UTF8_MARK = 0x4  # no byte-order mark before UTF8 output
_KNOWN_OPTIONS = HTML | NCR | NO_UTF8_MARK

BytesLike = Union[bytes, bytearray, memoryview]
PathLike = Union[str, "os.PathLike[str]"]

_SONAME = "libwenkit.so.1"

# The library's kinds of failure (wenkit.h).
_ERROR_ARGUMENT = 1
_ERROR_DATA_FILE = 2
_ERROR_TEXT = 3
_ERROR_MEMORY = 4


class Error(ValueError):
    """A code name, face, option or data folder the library refuses; the
    message names the bad value."""


class ConversionError(Error):
    """A text the library cannot convert: a numeric reference whose number is
    no integer (with ncr)."""


class DataFileError(OSError):
    """A phrase data file of data_dir that was read but is no phrase data, or
    is no regular file. One that cannot be read raises the OSError of its
    cause (FileNotFoundError, PermissionError, ...)."""


def _candidates() -> Iterator[str]:
    named = os.environ.get("WENKIT_LIBRARY")
    if named:
        yield named
        return
    here = os.path.dirname(os.path.abspath(__file__))
    yield os.path.join(here, _SONAME)
    # make install puts this package in PREFIX/lib/python3/dist-packages.
    yield os.path.normpath(os.path.join(here, "..", "..", "..", _SONAME))
    yield _SONAME


def _load() -> ctypes.CDLL:
    tried = []
    for path in _candidates():
        if os.sep in path and not os.path.exists(path):
            tried.append(path)
            continue
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            tried.append(f"{path} ({e})")
    raise ImportError("wenkit: cannot load the library; tried " + ", ".join(tried))


_lib = _load()
_Output = ctypes.POINTER(ctypes.c_char)
_Length = ctypes.POINTER(ctypes.c_size_t)
for _symbol, _restype, _argtypes in [
    ("wenkit_open_with_phrases", ctypes.c_void_p,
     [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint, ctypes.c_char_p,
      ctypes.c_char_p]),
    ("wenkit_convert", _Output, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, _Length]),
    ("wenkit_feed", _Output, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, _Length]),
    ("wenkit_finish", _Output, [ctypes.c_void_p, _Length]),
    ("wenkit_free", None, [_Output]),
    ("wenkit_close", None, [ctypes.c_void_p]),
    ("wenkit_error", ctypes.c_char_p, []),
    ("wenkit_error_kind", ctypes.c_int, []),
    ("wenkit_error_errno", ctypes.c_int, []),
    ("wenkit_detect", ctypes.c_char_p, [ctypes.c_char_p, ctypes.c_size_t]),
    ("wenkit_version", ctypes.c_char_p, []),
]:
    _function = getattr(_lib, _symbol)
    _function.restype = _restype
    _function.argtypes = _argtypes

__version__: str = str(_lib.wenkit_version().decode("ascii"))


def _error() -> Exception:
    """The exception for the library's last failure on this thread."""
    message = _lib.wenkit_error().decode("utf-8", "replace")
    kind = _lib.wenkit_error_kind()
    if kind == _ERROR_DATA_FILE:
        number = _lib.wenkit_error_errno()
        if number:
            prefix = "Cannot open file "
            filename = message[len(prefix):] if message.startswith(prefix) else None
            # OSError picks the subclass of the number (FileNotFoundError, ...).
            return OSError(number, os.strerror(number), filename)
        return DataFileError(_errno.EINVAL, message)
    if kind == _ERROR_TEXT:
        return ConversionError(message)
    if kind == _ERROR_MEMORY:
        return MemoryError(message)
    if kind == _ERROR_ARGUMENT:
        return Error(message)
    return RuntimeError(message)


def _name(value: Optional[str], what: str) -> Optional[bytes]:
    if value is None:
        return None
    if not isinstance(value, str):
        raise TypeError(f"{what} must be a str or None, not {type(value).__name__}")
    if "\0" in value:
        raise Error(f"{what} {value!r} holds a NUL character")
    return value.encode("utf-8", "surrogateescape")


def _path(value: Optional[PathLike], what: str) -> Optional[bytes]:
    if value is None:
        return None
    path = os.fsencode(os.fspath(value))
    if not path:
        raise Error(f"{what} is empty")
    if b"\0" in path:
        raise Error(f"{what} {os.fsdecode(path)!r} holds a NUL character")
    return path


def _options(options: int, html: bool, ncr: bool, utf8_mark: bool) -> int:
    if isinstance(options, bool) or not isinstance(options, int):
        raise TypeError(f"options must be an int, not {type(options).__name__}")
    if options < 0 or options & ~_KNOWN_OPTIONS:
        raise Error(f"options {options:#x} are out of range (HTML, NCR, NO_UTF8_MARK)")
    return (options | (HTML if html else 0) | (NCR if ncr else 0)
            | (0 if utf8_mark else NO_UTF8_MARK))


def _bytes(data: BytesLike) -> bytes:
    if isinstance(data, bytes):
        return data
    if isinstance(data, (bytearray, memoryview)):
        return bytes(data)
    raise TypeError(f"data must be bytes-like, not {type(data).__name__}"
                    + (" (convert_text converts a str)" if isinstance(data, str) else ""))


def _taken(output: "ctypes._Pointer[ctypes.c_char]", length: ctypes.c_size_t) -> bytes:
    if not output:
        raise _error()
    try:
        return ctypes.string_at(output, length.value)
    finally:
        _lib.wenkit_free(output)


class Converter:
    """A converter from code_in to code_out ("ULE", "UBE", "UTF8", "GBK",
    "BIG5", "GB18030" or another spelling the command line takes, any case);
    code_in None detects each text's code. face:
    "Traditional", "Simplified", "Default" or their first letters, None for
    code_out's own. html rewrites the charset of meta tags, ncr decodes
    decimal numeric references, utf8_mark begins UTF8 output with its mark.
    data_dir: a folder with one's own gbfix.dat and b5fix.dat; the file the
    face needs is read once, here. user_phrases: a UTF-8 file of one's own
    phrases in the data files' line format (as the program reads
    traditional.txt and simplified.txt), above the phrase data on every
    output; read once, here, for the faces T and S.

    convert() converts one whole text; feed() and finish() convert a text
    that comes in parts (a large file read a piece at a time, a socket):
    their outputs joined are convert()'s for the whole. One converter is
    used by one thread at a time; calls from several are taken in turn."""

    def __init__(self, code_out: str, code_in: Optional[str] = None, face: Optional[str] = None,
                 *, html: bool = False, ncr: bool = False, utf8_mark: bool = True,
                 data_dir: Optional[PathLike] = None, options: int = 0,
                 user_phrases: Optional[PathLike] = None) -> None:
        self._handle: Optional[int] = None
        self._lock = threading.Lock()
        handle = _lib.wenkit_open_with_phrases(
            _name(code_in, "code_in"), _name(code_out, "code_out"), _name(face, "face"),
            _options(options, html, ncr, utf8_mark), _path(data_dir, "data_dir"),
            _path(user_phrases, "user_phrases"))
        if not handle:
            raise _error()
        self._handle = handle

    def _call(self, function: "ctypes._FuncPointer", *args: object) -> bytes:
        with self._lock:
            if self._handle is None:
                raise ValueError("the converter is closed")
            length = ctypes.c_size_t()
            return _taken(function(self._handle, *args, ctypes.byref(length)), length)

    def convert(self, data: BytesLike) -> bytes:
        """The whole text data converted; a text being fed is left alone."""
        data = _bytes(data)
        return self._call(_lib.wenkit_convert, data, len(data))

    def feed(self, data: BytesLike) -> bytes:
        """The next part of a text: what can be converted of it now. The rest
        (a line not yet ended, the start of a text being detected) waits for
        the next part or finish()."""
        data = _bytes(data)
        return self._call(_lib.wenkit_feed, data, len(data))

    def finish(self) -> bytes:
        """The rest of the text being fed; the next feed() begins a new one."""
        return self._call(_lib.wenkit_finish)

    def close(self) -> None:
        """Frees the converter; closing twice is harmless."""
        with self._lock:
            if self._handle is not None:
                _lib.wenkit_close(self._handle)
                self._handle = None

    def __enter__(self) -> "Converter":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None) is not None:
            _lib.wenkit_close(self._handle)


def convert(data: BytesLike, code_out: str, code_in: Optional[str] = None,
            face: Optional[str] = None, options: int = 0, data_dir: Optional[PathLike] = None,
            *, html: bool = False, ncr: bool = False, utf8_mark: bool = True,
            user_phrases: Optional[PathLike] = None) -> bytes:
    """data converted by a Converter of these arguments made for this one
    call; options: HTML, NCR, NO_UTF8_MARK or-ed together, the same as the
    keywords. Reuse a Converter for many texts: with data_dir each new one
    reads its phrase data again."""
    with Converter(code_out, code_in, face, html=html, ncr=ncr, utf8_mark=utf8_mark,
                   data_dir=data_dir, options=options, user_phrases=user_phrases) as converter:
        return converter.convert(data)


def convert_text(text: str, face: str) -> str:
    """A Unicode string in the typeface face ("Traditional", "Simplified",
    "Default" or their letters), as Unicode output gets it; no mark."""
    if not isinstance(text, str):
        raise TypeError(f"text must be a str, not {type(text).__name__}")
    # The library drops a mark at the start of its input: one of our own
    # goes first, so that the text's own U+FEFF stays.
    data = ("\ufeff" + text).encode("utf-16-le", "surrogatepass")
    with Converter("ULE", "ULE", face) as converter:
        out = converter.convert(data)
    return out[2:].decode("utf-16-le", "surrogatepass")


def detect(data: BytesLike) -> str:
    """The code name of data's encoding as detection tells it; "GBK" when it
    cannot tell, as the program reads such a file."""
    data = _bytes(data)
    name: Optional[bytes] = _lib.wenkit_detect(data, len(data))
    if name is None:
        raise _error()
    return name.decode("ascii")
