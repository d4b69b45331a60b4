"""The Python package over the built library, compared with the built program.

Run by CTest with WENKIT_LIBRARY (the built libwenkit.so), WENKIT_EXE (the
built program), WENKIT_SOURCE_DIR, WENKIT_BUILD_INCLUDE (the headers the
build makes) and PYTHONPATH set."""

import errno
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import wenkit
from wenkit_testing import SOURCE, ProgramRun, chinese_text, readme_example, sample

class ProgramTestCase(unittest.TestCase):
    """Tests that compare with the built program, run in a scratch folder."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.program = ProgramRun(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)


class ConvertTest(ProgramTestCase):
    def test_same_bytes_as_the_program(self):
        cases = [
            # sample, program options, convert's arguments
            ("page-gbk.htm", ["/o:BIG5"], dict(code_out="BIG5")),
            ("story-big5.txt", ["/i:BIG5", "/o:GBK"], dict(code_out="GBK", code_in="BIG5")),
            ("poem-utf8.txt", ["/o:UTF8", "/f:T"], dict(code_out="utf8", face="T")),
            ("poem-utf8.txt", ["/o:ULE", "/f:S"], dict(code_out="ULE", face="s")),
        ]
        for name, options, kwargs in cases:
            with self.subTest(name=name, options=options):
                data = sample(name)
                self.assertEqual(wenkit.convert(data, **kwargs),
                                 self.program.convert(data, options))

    def test_options(self):
        page = sample("page-gbk.htm")
        self.assertEqual(wenkit.convert(page, "BIG5", options=wenkit.HTML),
                         self.program.convert(page, ["/o:BIG5"], name="in.htm"))
        self.assertIn(b"charset=big5", wenkit.convert(page, "BIG5", options=wenkit.HTML))
        self.assertEqual(wenkit.convert(b"&#26085;", "UTF8", "GBK", options=wenkit.NCR),
                         "\ufeff日".encode("utf-8"))
        self.assertEqual(wenkit.convert(b"&#26085;", "UTF8", "GBK",
                                        options=wenkit.NCR | wenkit.NO_UTF8_MARK),
                         "日".encode("utf-8"))

    def test_own_phrase_data(self):
        folder = os.path.join(self.scratch, "own")
        os.makedirs(folder)
        with open(os.path.join(folder, "b5fix.dat"), "wb") as f:
            f.write("h\r\nh\r\n幹淨,潔淨\r\n".encode("big5"))
        text = "干净".encode("gbk")
        self.assertEqual(wenkit.convert(text, "BIG5", data_dir=folder).decode("big5"), "潔淨")
        self.assertEqual(wenkit.convert(text, "BIG5").decode("big5"), "乾淨")

    def test_own_phrases_stand_above_the_shipped(self):
        phrases = os.path.join(self.scratch, "traditional.txt")
        with open(phrases, "w", encoding="utf-8") as f:
            f.write("# a protected word\n干净 干净\n")
        text = "头发 干净".encode("gbk")
        for call in (lambda: wenkit.convert(text, "UTF8", "GBK", "T", utf8_mark=False,
                                            user_phrases=phrases),
                     lambda: wenkit.Converter("UTF8", "GBK", "T", utf8_mark=False,
                                              user_phrases=phrases).convert(text)):
            self.assertEqual(call().decode("utf-8"), "頭髮 干净")
        missing = os.path.join(self.scratch, "no-such.txt")
        with self.assertRaises(FileNotFoundError) as raised:
            wenkit.convert(text, "UTF8", "GBK", "T", user_phrases=missing)
        self.assertEqual(raised.exception.filename, missing)
        with self.assertRaises(wenkit.Error):
            wenkit.convert(text, "UTF8", "GBK", "T", user_phrases="")

    def test_errors_raise(self):
        for kwargs, part in [(dict(code_out="UTF-16"), '"UTF-16"'),
                             (dict(code_out="GBK", face="X"), '"X"'),
                             (dict(code_out="GBK", code_in="GBK", options=wenkit.NCR), "1.5")]:
            with self.subTest(**kwargs):
                with self.assertRaises(wenkit.Error) as raised:
                    wenkit.convert(b"&#1.5;", **kwargs)
                self.assertIn(part, str(raised.exception))
        with self.assertRaises(FileNotFoundError) as raised:
            wenkit.convert(b"", "BIG5", data_dir=self.scratch)
        self.assertEqual(raised.exception.filename, os.path.join(self.scratch, "b5fix.dat"))
        with self.assertRaises(TypeError):
            wenkit.convert("not bytes", "GBK")


def random_pieces(data, rng):
    """data cut into pieces of 1 byte to 4 KB, small ones as often as large."""
    at = 0
    while at < len(data):
        size = 1 + rng.randrange(1 << rng.randrange(13))
        yield data[at:at + size]
        at += size


class ConverterTest(ProgramTestCase):
    def test_reused_converter_gives_the_programs_bytes(self):
        texts = [sample("page-gbk.htm"), chinese_text(3000).encode("gbk"),
                 "头发".encode("gbk"), b""]
        for code_out, face, options in [("BIG5", None, ["/o:BIG5"]),
                                        ("UTF8", "Traditional", ["/o:UTF8", "/f:T"]),
                                        ("ULE", "s", ["/o:ULE", "/f:S"])]:
            with wenkit.Converter(code_out, face=face) as converter:
                for text in texts * 2:
                    with self.subTest(code_out=code_out, face=face, text=text[:8]):
                        self.assertEqual(converter.convert(text),
                                         self.program.convert(text, options))

    def test_phrase_data_read_once_when_made(self):
        folder = os.path.join(self.scratch, "once")
        os.makedirs(folder)
        data = os.path.join(folder, "b5fix.dat")
        with open(data, "wb") as f:
            f.write("h\r\nh\r\n幹淨,潔淨\r\n".encode("big5"))
        converter = wenkit.Converter("BIG5", data_dir=folder)
        os.remove(data)
        text = "干净".encode("gbk")
        for _ in range(3):
            self.assertEqual(converter.convert(text).decode("big5"), "潔淨")
        with self.assertRaises(FileNotFoundError):
            wenkit.convert(text, "BIG5", data_dir=folder)

    def test_fed_in_pieces_as_one_call(self):
        rng = random.Random(2026)
        text = chinese_text(20000)
        inputs = [text.encode("gbk"), text.encode("utf-8"), b"\xff\xfe" + text.encode("utf-16-le"),
                  sample("page-gbk.htm") * 50]
        for code_out, code_in, face, flags in [
                ("BIG5", None, None, {}), ("UTF8", None, "T", dict(html=True)),
                ("GBK", None, "S", dict(ncr=True)), ("UBE", None, "D", dict(utf8_mark=False)),
                ("UTF8", "GBK", "Traditional", dict(html=True, ncr=True))]:
            converter = wenkit.Converter(code_out, code_in, face, **flags)
            for data in inputs:
                with self.subTest(code_out=code_out, face=face, flags=flags, data=data[:6]):
                    try:
                        whole = converter.convert(data)
                    except wenkit.ConversionError:
                        continue
                    for _ in range(2):  # the converter starts each text afresh
                        fed = b"".join(converter.feed(piece)
                                       for piece in random_pieces(data, rng))
                        self.assertEqual(fed + converter.finish(), whole)
            converter.close()

    def test_feed_holds_a_phrase_cut_in_two(self):
        with wenkit.Converter("BIG5", "GBK") as converter:
            self.assertEqual(converter.feed("头".encode("gbk")), b"")
            self.assertEqual(converter.feed(bytearray("发\n".encode("gbk"))), b"")
            self.assertEqual(converter.feed(memoryview(b"abcd")), "頭髮".encode("big5"))
            self.assertEqual(converter.finish(), b"\nabcd")
            self.assertEqual(converter.finish(), b"")

    def test_a_closed_converter_refuses(self):
        with wenkit.Converter("GBK") as converter:
            pass
        for call in (lambda: converter.convert(b"a"), lambda: converter.feed(b"a"),
                     converter.finish):
            with self.assertRaises(ValueError):
                call()
        converter.close()

    def test_readme_streaming_examples(self):
        """The README's C and Python examples, a file in 64 KB reads, give the
        program's bytes."""
        big = os.path.join(self.scratch, "big.txt")
        with open(big, "wb") as f:
            f.write(chinese_text(400000, seed=7).encode("gbk"))
        expected = os.path.join(self.scratch, "big.expected")
        self.program.convert_file(big, expected, ["/o:UTF8"])
        with open(expected, "rb") as f:
            want = f.read()
        self.assertGreater(os.path.getsize(big), 4 * 65536)

        c_source = os.path.join(self.scratch, "to_utf8.c")
        with open(c_source, "w", encoding="utf-8") as f:
            f.write(readme_example("to_utf8.c"))
        exe = os.path.join(self.scratch, "to_utf8")
        library = os.environ["WENKIT_LIBRARY"]
        subprocess.run([os.environ.get("CC", "cc"), "-Wall", "-Wextra", "-Werror",
                        "-I", os.path.join(SOURCE, "include"),
                        "-I", os.environ["WENKIT_BUILD_INCLUDE"], c_source, "-o", exe, library,
                        "-Wl,-rpath," + os.path.dirname(library)], check=True)
        run = subprocess.run([exe, big], capture_output=True, check=True)
        self.assertEqual(run.stdout, want)

        py_source = os.path.join(self.scratch, "to_utf8.py")
        with open(py_source, "w", encoding="utf-8") as f:
            f.write(readme_example("to_utf8.py"))
        out = os.path.join(self.scratch, "big.py.utf8")
        subprocess.run([sys.executable, py_source, big, out], check=True)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), want)


class ConvertTextTest(unittest.TestCase):
    def test_faces(self):
        for text, face, expected in [("头发干净", "Traditional", "頭髮乾淨"),
                                     ("头发", "T", "頭髮"),
                                     ("頭髮乾淨", "simplified", "头发干净"),
                                     ("\ufeff头发", "T", "\ufeff頭髮"),  # its own mark stays
                                     ("a\ud800b\U0001F600头", "Default", "a\ud800b\U0001F600头"),
                                     ("", "T", "")]:
            with self.subTest(text=text, face=face):
                self.assertEqual(wenkit.convert_text(text, face), expected)

    def test_same_as_unicode_output(self):
        text = chinese_text(5000)
        converted = wenkit.convert(text.encode("utf-8"), "UTF8", "UTF8", "T", utf8_mark=False)
        self.assertEqual(wenkit.convert_text(text, "T"), converted.decode("utf-8"))

    def test_refusals(self):
        with self.assertRaises(TypeError):
            wenkit.convert_text(b"bytes", "T")
        with self.assertRaises(wenkit.Error):
            wenkit.convert_text("头", "Trad")


class ErrorTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def test_bad_names_and_options_name_the_value(self):
        for kwargs, part in [
                (dict(code_out="UTF-16"), "UTF-16"),
                (dict(code_out="GBK", code_in="big"), "big"),
                (dict(code_out="UTF8\0junk"), "UTF8\\x00junk"),
                (dict(code_out="GBK", face="X"), "X"),
                (dict(code_out="GBK", face="T\0"), "T\\x00"),
                (dict(code_out="GBK", data_dir=""), "data_dir"),
                (dict(code_out="GBK", data_dir="/data\0/x"), "/data\\x00/x"),
                (dict(code_out="GBK", options=2**32 + 1), "0x100000001"),
                (dict(code_out="GBK", options=-1), "-0x1"),
                (dict(code_out="GBK", options=8), "0x8")]:
            with self.subTest(**kwargs):
                with self.assertRaises(wenkit.Error) as raised:
                    wenkit.Converter(**kwargs)
                self.assertIsInstance(raised.exception, ValueError)
                self.assertIn(part, str(raised.exception))

    def test_types(self):
        for kwargs in [dict(code_out=5), dict(code_out="GBK", face=b"T"),
                       dict(code_out="GBK", options=True), dict(code_out="GBK", options=1.0)]:
            with self.subTest(**kwargs):
                with self.assertRaises(TypeError):
                    wenkit.Converter(**kwargs)

    def test_a_text_that_cannot_be_converted(self):
        with wenkit.Converter("UTF8", "GBK", ncr=True) as converter:
            with self.assertRaises(wenkit.ConversionError) as raised:
                converter.convert(b"&#1.5;")
            self.assertIsInstance(raised.exception, wenkit.Error)
            self.assertEqual(str(raised.exception), "'1.5' is not a valid integer value")
            with self.assertRaises(wenkit.ConversionError):
                converter.feed(b"&#+;\nabcd")
            # The failed text is dropped; the next begins afresh.
            self.assertEqual(converter.feed(b"&#65;") + converter.finish(), b"\xef\xbb\xbfA")

    def test_data_files(self):
        data = os.path.join(self.folder, "b5fix.dat")
        with self.assertRaises(FileNotFoundError) as raised:
            wenkit.Converter("BIG5", data_dir=self.folder)
        self.assertEqual(raised.exception.errno, errno.ENOENT)
        self.assertEqual(raised.exception.filename, data)
        with open(data, "wb") as f:
            f.write(b"no phrase data")
        with self.assertRaises(wenkit.DataFileError) as raised:
            wenkit.Converter("BIG5", data_dir=self.folder)
        self.assertIsInstance(raised.exception, OSError)
        self.assertIn("b5fix.dat is not phrase data", str(raised.exception))
        os.remove(data)
        os.mkdir(data)
        with self.assertRaises(wenkit.DataFileError):
            wenkit.Converter("BIG5", data_dir=self.folder)
        os.rmdir(data)
        with open(data, "wb") as f:
            f.write(b"h\r\nh\r\n")
        os.chmod(data, 0)
        if os.geteuid() != 0:  # root reads it anyway
            with self.assertRaises(PermissionError):
                wenkit.Converter("BIG5", data_dir=self.folder)
        # Only the file the face needs is read: gbfix.dat is not there.
        wenkit.Converter("UTF8", face="D", data_dir=self.folder).close()


class PackageTest(unittest.TestCase):
    def test_version_is_the_projects(self):
        with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"project\(wenkit VERSION ([0-9.]+)", f.read()).group(1)
        self.assertEqual(wenkit.__version__, version)

    def test_typed(self):
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(wenkit.__file__),
                                                    "py.typed")))
        for name in ("convert", "convert_text", "detect"):
            hints = getattr(wenkit, name).__annotations__
            self.assertIn("return", hints, name)
        for name in ("__init__", "convert", "feed", "finish"):
            self.assertIn("return", getattr(wenkit.Converter, name).__annotations__, name)

    def test_hints_pass_a_strict_type_check(self):
        mypy = shutil.which("mypy")
        if mypy is None:
            self.skipTest("mypy is not installed")
        user = os.path.join(tempfile.mkdtemp(), "user.py")
        self.addCleanup(shutil.rmtree, os.path.dirname(user))
        with open(user, "w", encoding="utf-8") as f:
            f.write("import wenkit\n"
                    "with wenkit.Converter('BIG5', face='T', html=True) as c:\n"
                    "    out: bytes = c.feed(b'a') + c.finish() + c.convert(bytearray(b'b'))\n"
                    "text: str = wenkit.convert_text('头发', 'T') + wenkit.detect(b'') + "
                    "wenkit.__version__\n")
        run = subprocess.run([mypy, "--strict", "--no-incremental", "--cache-dir", os.devnull,
                              os.path.dirname(wenkit.__file__), user],
                             capture_output=True, text=True,
                             env=dict(os.environ, MYPYPATH=os.path.dirname(
                                 os.path.dirname(wenkit.__file__))))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


class DetectTest(unittest.TestCase):
    def test_detect(self):
        for data, name in [(sample("poem-utf8.txt"), "UTF8"), (sample("story-big5.txt"), "BIG5"),
                           (sample("page-gbk.htm"), "GBK"), (b"\xff\xfe", "ULE"),
                           (b"\xfe\xff", "UBE"), (b"ASCII", "GBK"), (bytearray(b""), "GBK")]:
            with self.subTest(name=name, data=data[:8]):
                self.assertEqual(wenkit.detect(data), name)


class LibraryLookupTest(unittest.TestCase):
    def test_named_library_that_is_missing(self):
        env = dict(os.environ, WENKIT_LIBRARY="/nonexistent/libwenkit.so.1")
        run = subprocess.run([sys.executable, "-c", "import wenkit"], env=env,
                             capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("/nonexistent/libwenkit.so.1", run.stderr)

    def test_library_beside_the_module(self):
        with tempfile.TemporaryDirectory() as folder:
            package = os.path.join(folder, "wenkit")
            shutil.copytree(os.path.dirname(wenkit.__file__), package)
            shutil.copy(os.environ["WENKIT_LIBRARY"], os.path.join(package, "libwenkit.so.1"))
            env = {k: v for k, v in os.environ.items() if k != "WENKIT_LIBRARY"}
            env["PYTHONPATH"] = folder
            run = subprocess.run(
                [sys.executable, "-c", "import wenkit; print(wenkit._lib._name)"],
                env=env, capture_output=True, text=True, check=True)
            self.assertEqual(run.stdout.strip(), os.path.join(package, "libwenkit.so.1"))


if __name__ == "__main__":
    unittest.main()
