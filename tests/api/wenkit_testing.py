"""What the Python tests share: the built program run as a user runs it, the
README's examples, and texts large enough to take many reads."""

import os
import random
import re
import shutil
import subprocess

SOURCE = os.environ["WENKIT_SOURCE_DIR"]


def sample(name):
    with open(os.path.join(SOURCE, "samples", name), "rb") as f:
        return f.read()


def readme_example(name):
    """The code block that follows <!-- example: name --> in README.md."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"<!-- example: " + re.escape(name) + r" -->\n```\w*\n(.*?)```", text, re.S)
    if found is None:
        raise AssertionError(f"README.md has no example {name}")
    return found.group(1)


# Phrases the typeface step changes as a whole (头发 to 頭髮), lines, marks of
# HTML and references, so that a text cut anywhere shows what a cut breaks.
_FRAGMENTS = ["头发", "干净", "理发店", "里面", "后来", "皇后", "发展", "中国人民", "，", "。",
              "\n", "\r\n", " ", "abc", "的", "了", "是", "在", "<meta charset=gb2312>",
              "&#20013;", "&#65\nmore;"]


def chinese_text(size, seed=26):
    """About size characters of Chinese text with a line now and then."""
    rng = random.Random(seed)
    parts, length = [], 0
    while length < size:
        part = rng.choice(_FRAGMENTS)
        parts.append(part)
        length += len(part)
    return "".join(parts)


class ProgramRun:
    """A copy of the program with the shipped phrase data and fresh settings."""

    def __init__(self, scratch):
        self.prog = os.path.join(scratch, "prog")
        self.work = os.path.join(scratch, "work")
        os.makedirs(self.prog)
        os.makedirs(self.work)
        shutil.copy(os.environ["WENKIT_EXE"], self.prog)
        for dat in ("gbfix.dat", "b5fix.dat"):
            shutil.copy(os.path.join(SOURCE, "resources", dat), self.prog)
        self.exe = os.path.join(self.prog, "wenkit")

    def convert(self, data, options, name="in.txt"):
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)
        subprocess.run([self.exe, *options, name, "out"],
                       cwd=self.work, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.work, "out"), "rb") as f:
            return f.read()

    def convert_file(self, src, dst, options):
        subprocess.run([self.exe, "/q", *options, src, dst], check=True)
