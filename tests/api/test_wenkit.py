"""The Python module over the built library, compared with the built program.

Run by CTest with WENKIT_LIBRARY (the built libwenkit.so), WENKIT_EXE (the
built program), WENKIT_SOURCE_DIR and PYTHONPATH set."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import wenkit

SOURCE = os.environ["WENKIT_SOURCE_DIR"]


def sample(name):
    with open(os.path.join(SOURCE, "samples", name), "rb") as f:
        return f.read()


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

    def convert(self, data, options, name="in.txt"):
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)
        subprocess.run([os.path.join(self.prog, "wenkit"), *options, name, "out"],
                       cwd=self.work, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.work, "out"), "rb") as f:
            return f.read()


class ConvertTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.program = ProgramRun(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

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

    def test_errors_raise(self):
        for kwargs, part in [(dict(code_out="UTF-16"), '"UTF-16"'),
                             (dict(code_out="GBK", face="X"), '"X"'),
                             (dict(code_out="BIG5", data_dir=self.scratch), "b5fix.dat"),
                             (dict(code_out="GBK", code_in="GBK", options=wenkit.NCR), "1.5")]:
            with self.subTest(**kwargs):
                with self.assertRaises(wenkit.Error) as raised:
                    wenkit.convert(b"&#1.5;", **kwargs)
                self.assertIn(part, str(raised.exception))
        with self.assertRaises(TypeError):
            wenkit.convert("not bytes", "GBK")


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
