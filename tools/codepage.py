"""Reader of the code-page tables resources/CP936 and resources/CP950.

The format is described in tools/gen_codepages.cpp, which writes them. A data
generator imports this module to pass text through the program's own code
pages:

    from codepage import load
    cp = load("resources/CP936")      # or load_code_page(936, root)
    cp.decode[0xB0A1]                 # '啊'   (double-byte code -> character)
    cp.encode['啊']                   # 0xB0A1 (character -> code)
    cp.to_bytes('啊a')                # b'\\xb0\\xa1a', None if a character is missing
    cp.to_text(b'\\xb0\\xa1a')          # '啊a', None if a byte or pair is undefined

Codes are integers: a single byte as its value (0x00..0x80), a pair as
lead * 256 + trail (0x8140..0xFEFE). Only defined characters appear.
"""

import os
import struct

LEAD_FIRST = 0x81
LEAD_LAST = 0xFE
SIZE = (256 + (LEAD_LAST - LEAD_FIRST + 1) * 256) * 2
NONE = 0xFFFF


class CodePage:
    def __init__(self, data):
        if len(data) != SIZE:
            raise ValueError("code-page table of %d bytes, expected %d" % (len(data), SIZE))
        values = struct.unpack("<%dH" % (SIZE // 2), data)
        self.decode = {}
        for b in range(256):
            if values[b] != NONE:
                self.decode[b] = chr(values[b])
        for lead in range(LEAD_FIRST, LEAD_LAST + 1):
            base = 256 + (lead - LEAD_FIRST) * 256
            for trail in range(256):
                v = values[base + trail]
                if v != NONE:
                    self.decode[lead << 8 | trail] = chr(v)
        self.encode = {ch: code for code, ch in self.decode.items()}

    def to_bytes(self, text):
        out = bytearray()
        for ch in text:
            code = self.encode.get(ch)
            if code is None:
                return None
            out += bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])
        return bytes(out)

    def to_text(self, data):
        out = []
        i = 0
        while i < len(data):
            b = data[i]
            if LEAD_FIRST <= b <= LEAD_LAST:
                if i + 1 >= len(data):
                    return None
                ch = self.decode.get(b << 8 | data[i + 1])
                i += 2
            else:
                ch = self.decode.get(b)
                i += 1
            if ch is None:
                return None
            out.append(ch)
        return "".join(out)


def load(path):
    with open(path, "rb") as f:
        return CodePage(f.read())


def load_code_page(number, root=None):
    """Loads CP936 or CP950 from resources/ of the source tree (default: this file's)."""
    if root is None:
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    return load(os.path.join(root, "resources", "CP%d" % number))
