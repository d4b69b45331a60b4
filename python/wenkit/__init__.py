"""Chinese text conversion between UTF-16LE, UTF-16BE, UTF-8, GBK, Big5 and
GB18030, and between the traditional and the simplified typeface, over the wenkit
library (libwenkit.so.1).

    >>> import wenkit
    >>> wenkit.convert("头发".encode("gbk"), "BIG5").decode("big5")
    '頭髮'
    >>> wenkit.detect("頭髮".encode("big5"))
    'BIG5'

The library is looked for in this order: the file that WENKIT_LIBRARY
names, beside this module, in the lib folder of the install this module
belongs to, and where the system's loader looks.
"""

import ctypes
import os

__all__ = ["Error", "HTML", "NCR", "NO_UTF8_MARK", "convert", "detect"]

HTML = 0x1  # rewrite the charset that HTML meta tags declare
NCR = 0x2  # decode decimal numeric character references
NO_UTF8_MARK = 0x4  # no byte-order mark before UTF8 output

_SONAME = "libwenkit.so.1"


class Error(Exception):
    """A conversion the library refused; the message is the library's."""


def _candidates():
    named = os.environ.get("WENKIT_LIBRARY")
    if named:
        yield named
        return
    here = os.path.dirname(os.path.abspath(__file__))
    yield os.path.join(here, _SONAME)
    # make install puts this package in PREFIX/lib/python3/dist-packages.
    yield os.path.normpath(os.path.join(here, "..", "..", "..", _SONAME))
    yield _SONAME


def _load():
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
_lib.wenkit_open_with.restype = ctypes.c_void_p
_lib.wenkit_open_with.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                                  ctypes.c_uint, ctypes.c_char_p]
_lib.wenkit_convert.restype = ctypes.POINTER(ctypes.c_char)
_lib.wenkit_convert.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                                ctypes.POINTER(ctypes.c_size_t)]
_lib.wenkit_free.restype = None
_lib.wenkit_free.argtypes = [ctypes.POINTER(ctypes.c_char)]
_lib.wenkit_close.restype = None
_lib.wenkit_close.argtypes = [ctypes.c_void_p]
_lib.wenkit_error.restype = ctypes.c_char_p
_lib.wenkit_error.argtypes = []
_lib.wenkit_detect.restype = ctypes.c_char_p
_lib.wenkit_detect.argtypes = [ctypes.c_char_p, ctypes.c_size_t]


def _name(value):
    return None if value is None else os.fsencode(value)


def _error():
    return Error(_lib.wenkit_error().decode("utf-8", "replace"))


def convert(data: bytes, code_out, code_in=None, face=None, options=0, data_dir=None) -> bytes:
    """Converts data to the encoding code_out ("ULE", "UBE", "UTF8", "GBK",
    "BIG5", "GB18030"). code_in None detects the input's encoding; face "T", "S", "D" or
    None for the default of code_out. options: HTML, NCR, NO_UTF8_MARK or-ed
    together; data_dir: a folder with one's own gbfix.dat and b5fix.dat."""
    data = bytes(data)
    converter = _lib.wenkit_open_with(_name(code_in), _name(code_out), _name(face), options,
                                      _name(data_dir))
    if not converter:
        raise _error()
    try:
        length = ctypes.c_size_t()
        output = _lib.wenkit_convert(converter, data, len(data), ctypes.byref(length))
        if not output:
            raise _error()
        try:
            return ctypes.string_at(output, length.value)
        finally:
            _lib.wenkit_free(output)
    finally:
        _lib.wenkit_close(converter)


def detect(data: bytes) -> str:
    """The code name of data's encoding as detection tells it; "GBK" when it
    cannot tell, as the program reads such a file."""
    data = bytes(data)
    name = _lib.wenkit_detect(data, len(data))
    if name is None:
        raise _error()
    return name.decode("ascii")
