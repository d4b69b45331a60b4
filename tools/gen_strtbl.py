#!/usr/bin/env python3
"""Writes resources/STRTBL, the GBK/Big5 character table.

Format: one line per GBK character, ended by a line feed: the GBK code, then
the Big5 codes that correspond to it, every code two bytes, high byte first.
The first Big5 code is what the GBK character becomes; every Big5 code on the
line becomes the GBK character in the other direction. The loader simply
overwrites both tables in file order, so where a code stands on several lines
the later one wins; the lines are ordered so that this gives the intended maps.

What the tables realise:
  GBK -> Big5: the character's first traditional form that Big5 has, else
               the character itself when Big5 has it. The forms are OpenCC's
               STCharacters candidates in order, each in Taiwan's standard
               form (OpenCC TWVariants: 裏 -> 裡, 喫 -> 吃, 纔 -> 才), as
               the s2tw conversion writes them; a character without
               STCharacters candidates has its TWVariants form, if any.
  Big5 -> GBK: the character's first simplified form (OpenCC TSCharacters)
               that GBK has, else the character itself when GBK has it.
  Characters left without a counterpart try their Unihan variants
  (kTraditionalVariant/kSimplifiedVariant, then kZVariant/kSemanticVariant),
  then those of their OpenCC forms,
  then the look-alike symbols below; the rest keep the loader's default, the
  white square. User-defined characters (private use area) are never mapped.

A GBK character whose Big5 counterpart comes from a variant or a look-alike
is a stand-in: a form chosen only because Big5 lacks the character's own
(〇 -> ○, 钅 -> 金). Text written in Unicode keeps such characters, so their
GBK codes are also written to resources/STANDINS, ascending, two bytes each,
high byte first.

Inputs:
  resources/CP936, resources/CP950   the project's code pages (tools/codepage.py)
  STCharacters.ocd2, TSCharacters.ocd2,
  TWVariants.ocd2                    from /usr/share/opencc (Debian packages
                                     opencc and libopencc-data), turned into
                                     text with opencc_dict
  Unihan_Variants.txt.bz2            from /usr/share/unicode (Debian package
                                     unicode-data)

Run from anywhere:  python3 tools/gen_strtbl.py [--out PATH] [--stand-ins PATH]
It prints coverage figures and every code that would not come out as
intended after loading the written table; the output is deterministic.
"""

import argparse
import bz2
import os
import subprocess
import sys
import tempfile
import unicodedata
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from codepage import load_code_page  # noqa: E402

OPENCC_DIR = "/usr/share/opencc"
UNIHAN_VARIANTS = "/usr/share/unicode/Unihan_Variants.txt.bz2"

GBK_FIRST, GBK_LAST = 0x8140, 0xFEFE
BIG5_FIRST, BIG5_LAST = 0xA140, 0xF9FE
BIG5_WHITE_SQUARE = 0xA1BC
GBK_WHITE_SQUARE = 0xA1F5
# Origins of a counterpart that make it a stand-in.
STAND_IN_PREFIX = "stand-in: "

# Symbols one code page lacks, with a clear look-alike in the other one.
GBK_LOOKALIKES = {
    "\u3007": "\u25cb",  # 〇 ideographic zero (as in 二〇二六) -> ○ white circle
    "\u2016": "\u2225",  # ‖ double vertical line -> ∥ parallel to
    "\u2236": "\uff1a",  # ∶ ratio -> ： full-width colon
    "\u2211": "\u03a3",  # ∑ n-ary summation -> Σ capital sigma
    "\u220f": "\u03a0",  # ∏ n-ary product -> Π capital pi
    "\u2264": "\u2266",  # ≤ less-than or equal -> ≦ less-than over equal
    "\u2265": "\u2267",  # ≥ greater-than or equal -> ≧ greater-than over equal
    "\u2015": "\u2014",  # ― horizontal bar -> — em dash
    "\u2609": "\u2299",  # ☉ sun -> ⊙ circled dot
    "\uff40": "\u2035",  # ｀ full-width grave accent -> ‵ reversed prime
    "\uff07": "\u2032",  # ＇ full-width apostrophe -> ′ prime
}
BIG5_LOOKALIKES = {
    "\u2027": "\u00b7",  # ‧ hyphenation point -> · middle dot
    "\u00af": "\uffe3",  # ¯ macron -> ￣ full-width macron
    "\u02cd": "\uff3f",  # ˍ modifier low macron -> ＿ full-width low line
}

# Box drawing: a heavy, mixed or dashed line becomes the light line that
# runs in the same directions.
BOX_DIRECTIONS = {
    "UP": {"up"},
    "DOWN": {"down"},
    "LEFT": {"left"},
    "RIGHT": {"right"},
    "VERTICAL": {"up", "down"},
    "HORIZONTAL": {"left", "right"},
}


def box_directions(ch):
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS ") or "DOUBLE" in name or "ARC" in name:
        return None
    directions = set()
    for word in name.split()[2:]:
        directions |= BOX_DIRECTIONS.get(word, set())
    return frozenset(directions) or None


def light_box_lines(target_chars):
    """The target's light box-drawing characters by the directions they run in."""
    lines = {}
    for ch in target_chars:
        name = unicodedata.name(ch, "")
        if name.startswith("BOX DRAWINGS LIGHT ") and "DASH" not in name:
            directions = box_directions(ch)
            if directions:
                lines.setdefault(directions, ch)
    return lines


def read_opencc(name):
    """An OpenCC character dictionary as {character: [candidates in order]}."""
    with tempfile.TemporaryDirectory() as scratch:
        text = os.path.join(scratch, name + ".txt")
        subprocess.run(
            ["opencc_dict", "-i", os.path.join(OPENCC_DIR, name + ".ocd2"), "-o", text,
             "-f", "ocd2", "-t", "text"],
            check=True, stdout=subprocess.DEVNULL)
        table = {}
        with open(text, encoding="utf-8") as f:
            for line in f:
                key, values = line.rstrip("\n").split("\t")
                table[key] = values.split(" ")
        return table


def in_taiwan_forms(table, tw_variants):
    """The candidates of an OpenCC table in Taiwan's forms, repeats dropped."""
    result = {}
    for key, candidates in table.items():
        forms = []
        for ch in candidates:
            form = tw_variants.get(ch, [ch])[0]
            if form not in forms:
                forms.append(form)
        result[key] = forms
    return result


def read_unihan_variants():
    """{character: {field: [variants]}}; source annotations after '<' are dropped."""
    variants = {}
    with bz2.open(UNIHAN_VARIANTS, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            codepoint, field, values = line.rstrip("\n").split("\t")
            variants.setdefault(chr(int(codepoint[2:], 16)), {})[field] = [
                chr(int(value.split("<")[0][2:], 16)) for value in values.split(" ")]
    return variants


def double_byte_characters(code_page, first, last):
    """{code: character} of the code page's pairs in range, user-defined ones left out."""
    return {code: ch for code, ch in code_page.decode.items()
            if first <= code <= last and not 0xE000 <= ord(ch) <= 0xF8FF}


class Direction:
    """One direction of the conversion: its source characters and their targets."""

    def __init__(self, source, target, opencc, unihan_fields, lookalikes, reverse=None):
        self.source = source                      # {code: character}
        self.target_code = {ch: code for code, ch in target.items()}
        self.opencc = opencc
        self.reverse = reverse or {}              # {character: [what maps to it]}
        self.unihan_fields = unihan_fields
        self.lookalikes = lookalikes
        self.box_lines = light_box_lines(self.target_code)
        self.origin = Counter()

    def first_in_target(self, candidates):
        for ch in candidates:
            if ch in self.target_code:
                return ch
        return None

    def counterpart(self, ch, variants):
        """(target character for ch or None, where the answer came from)."""
        found = self.first_in_target(self.opencc.get(ch, []) + [ch])
        if found:
            return found, "OpenCC or itself"
        # What the other direction turns into ch is still OpenCC's word on it.
        found = self.first_in_target(self.reverse.get(ch, []))
        if found:
            return found, "OpenCC, other direction"
        # The variants of the character itself first, then those of its OpenCC forms.
        for subject in [ch] + self.opencc.get(ch, []):
            for field in self.unihan_fields:
                for variant in variants.get(subject, {}).get(field, []):
                    found = self.first_in_target([variant] + self.opencc.get(variant, []))
                    if found:
                        return found, STAND_IN_PREFIX + "Unihan " + field
        found = self.first_in_target([self.lookalikes.get(ch, "")])
        if not found and box_directions(ch):
            found = self.box_lines.get(box_directions(ch))
        if found:
            return found, STAND_IN_PREFIX + "look-alike symbol"
        return None, "none"

    def build_map(self, variants):
        """({source code: target code}, [source codes whose target is a stand-in])."""
        result, stand_ins = {}, []
        for code, ch in sorted(self.source.items()):
            target, origin = self.counterpart(ch, variants)
            self.origin[origin] += 1
            if target:
                result[code] = self.target_code[target]
                if origin.startswith(STAND_IN_PREFIX):
                    stand_ins.append(code)
        return result, stand_ins


def build_lines(gbk_to_big5, big5_to_gbk):
    """Lines realising both maps under the loader's "later line wins" rule.

    A GBK code's line is its preferred Big5 code followed by the other Big5
    codes that map back to it. When the preferred code maps back to another
    GBK code, that other code's line must come later, so the lines are put in
    dependency order; a cycle of such codes cannot be realised exactly and is
    returned for the report.
    """
    members = {}
    for big5, gbk in sorted(big5_to_gbk.items()):
        members.setdefault(gbk, []).append(big5)
    # Every GBK character reached from Big5 has a Big5 counterpart itself (at
    # worst what reaches it), so each line has its preferred code.
    assert set(members) <= set(gbk_to_big5)
    lines = {}
    for gbk, preferred in sorted(gbk_to_big5.items()):
        lines[gbk] = [preferred] + [b for b in members.get(gbk, []) if b != preferred]
    # next_line[g]: the line that must follow g's line to take its first code back.
    next_line = {}
    for gbk, codes in lines.items():
        owner = big5_to_gbk.get(codes[0])
        if owner is not None and owner != gbk:
            next_line[gbk] = owner
    order, cycles, state = [], [], {}
    # Depth-first, emitting a line only after every line that must precede it.
    predecessors = {}
    for gbk, owner in next_line.items():
        predecessors.setdefault(owner, []).append(gbk)
    for start in sorted(lines):
        if start in state:
            continue
        stack = [(start, iter(sorted(predecessors.get(start, []))))]
        state[start] = "open"
        while stack:
            gbk, pending = stack[-1]
            child = next(pending, None)
            if child is None:
                stack.pop()
                state[gbk] = "done"
                order.append(gbk)
            elif child not in state:
                state[child] = "open"
                stack.append((child, iter(sorted(predecessors.get(child, [])))))
            elif state[child] == "open":
                cycles.append(child)
    return [(gbk, lines[gbk]) for gbk in order], cycles


def encode_lines(lines):
    out = bytearray()
    for gbk, codes in lines:
        for code in [gbk] + codes:
            out += code.to_bytes(2, "big")
        out += b"\n"
    return bytes(out)


def load_like_the_program(data):
    """Both tables as the program's loader fills them from data."""
    gbk_table = {code: BIG5_WHITE_SQUARE for code in range(GBK_FIRST, 0xFEFF + 1)}
    big5_table = {code: GBK_WHITE_SQUARE for code in range(BIG5_FIRST, 0xF9FF + 1)}
    for number, line in enumerate(data.split(b"\n")[:-1]):
        gbk = int.from_bytes(line[0:2], "big") if len(line) >= 2 else 0
        if not (GBK_FIRST <= gbk <= GBK_LAST and gbk & 0xFF >= 0x40):
            sys.exit("line %d: invalid GBK code" % number)
        codes = [int.from_bytes(line[i:i + 2], "big") for i in range(2, len(line) - 1, 2)]
        for big5 in codes:
            if not (BIG5_FIRST <= big5 <= BIG5_LAST and big5 & 0xFF >= 0x40):
                sys.exit("line %d: invalid Big5 code" % number)
            big5_table[big5] = gbk
        if codes:
            gbk_table[gbk] = codes[0]
    return gbk_table, big5_table


def verify(data, gbk_to_big5, big5_to_gbk):
    """Codes that do not come out as intended, as (direction, code, got, wanted)."""
    gbk_table, big5_table = load_like_the_program(data)
    wrong = []
    for code in range(GBK_FIRST, GBK_LAST + 1):
        wanted = gbk_to_big5.get(code, BIG5_WHITE_SQUARE)
        if gbk_table[code] != wanted:
            wrong.append(("GBK", code, gbk_table[code], wanted))
    for code in range(BIG5_FIRST, BIG5_LAST + 1):
        wanted = big5_to_gbk.get(code, GBK_WHITE_SQUARE)
        if big5_table[code] != wanted:
            wrong.append(("Big5", code, big5_table[code], wanted))
    return wrong


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "resources", "STRTBL"))
    parser.add_argument("--stand-ins", default=os.path.join(root, "resources", "STANDINS"))
    args = parser.parse_args()

    gbk = double_byte_characters(load_code_page(936, root), GBK_FIRST, GBK_LAST)
    big5 = double_byte_characters(load_code_page(950, root), BIG5_FIRST, BIG5_LAST)
    variants = read_unihan_variants()
    to_gbk = Direction(big5, gbk, read_opencc("TSCharacters"),
                       ["kSimplifiedVariant", "kTraditionalVariant", "kZVariant",
                        "kSemanticVariant"], BIG5_LOOKALIKES)
    big5_to_gbk, _ = to_gbk.build_map(variants)
    simplified_from = {}
    for code, target in big5_to_gbk.items():
        simplified_from.setdefault(gbk[target], []).append(big5[code])
    tw_variants = read_opencc("TWVariants")
    traditional = in_taiwan_forms(read_opencc("STCharacters"), tw_variants)
    # A character s2tw leaves to TWVariants alone (爲 -> 為) has that form.
    for ch, forms in tw_variants.items():
        traditional.setdefault(ch, forms)
    to_big5 = Direction(gbk, big5, traditional,
                        ["kTraditionalVariant", "kSimplifiedVariant", "kZVariant",
                         "kSemanticVariant"], GBK_LOOKALIKES, simplified_from)
    gbk_to_big5, stand_ins = to_big5.build_map(variants)

    lines, cycles = build_lines(gbk_to_big5, big5_to_gbk)
    data = encode_lines(lines)
    with open(args.out, "wb") as f:
        f.write(data)
    with open(args.stand_ins, "wb") as f:
        f.write(b"".join(code.to_bytes(2, "big") for code in stand_ins))

    for name, direction in (("GBK -> Big5", to_big5), ("Big5 -> GBK", to_gbk)):
        print("%s: %d characters; %s" % (
            name, len(direction.source),
            ", ".join("%s %d" % item for item in sorted(direction.origin.items()))))
    per_line = Counter(len(codes) for _, codes in lines)
    gbk_lines = Counter(g for g, _ in lines)
    big5_lines = Counter(b for _, codes in lines for b in codes)
    print("%-34s %10s %10s" % ("", "written", "reference"))
    for label, ours, reference in (
            ("bytes", len(data), "98,135"),
            ("lines", len(lines), "19,513"),
            ("  with one Big5 code", per_line[1], "19,239"),
            ("  with two", per_line[2], "263"),
            ("  with three or more", sum(n for k, n in per_line.items() if k >= 3), "11"),
            ("distinct GBK codes", len(gbk_lines), "19,409"),
            ("distinct Big5 codes", len(big5_lines), "13,501"),
            ("GBK codes on two lines", sum(1 for n in gbk_lines.values() if n > 1), "104"),
            ("Big5 codes on several lines", sum(1 for n in big5_lines.values() if n > 1),
             "4,470")):
        print("%-34s %10s %10s" % (label, "{:,}".format(ours), reference))
    print("GBK codes %04X..%04X, Big5 codes %04X..%04X" % (
        min(gbk_lines), max(gbk_lines), min(big5_lines), max(big5_lines)))
    print("stand-ins: %d GBK codes" % len(stand_ins))

    wrong = verify(data, gbk_to_big5, big5_to_gbk)
    for side, code, got, wanted in wrong:
        print("not as intended: %s %04X gives %04X, wanted %04X" % (side, code, got, wanted))
    if cycles:
        print("lines in a cycle:", " ".join("%04X" % g for g in cycles))
    print("codes not as intended: %d" % len(wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
