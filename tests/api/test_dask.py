"""The README's Dask recipe on a local cluster of several worker processes,
each converting with converters of its own: every output of a tree of files
must be the built program's, run serially over the same tree.

Run by CTest with the environment of the Python tests; exits 77 (skipped)
when Dask's distributed package is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    from distributed import Client, LocalCluster
except ImportError:
    print("python3-distributed is not installed: the Dask recipe is not run")
    sys.exit(77)

import wenkit
from wenkit_testing import ProgramRun, chinese_text, readme_example, sample

WORKERS = 3


def make_tree(root):
    """A tree of files in every input code, some large enough to take many
    reads, some empty; returns their paths relative to root."""
    names = []
    for k in range(40):
        folder = os.path.join(root, f"part{k % 4}", f"sub{k % 3}")
        os.makedirs(folder, exist_ok=True)
        text = chinese_text(50 + 997 * (k % 7) + (200000 if k % 13 == 0 else 0), seed=k)
        data = [text.encode("gbk"), text.encode("utf-8"),
                b"\xff\xfe" + text.encode("utf-16-le"),
                wenkit.convert(text.encode("utf-8"), "BIG5", "UTF8", "T"),
                sample("page-gbk.htm"), b""][k % 6]
        name = os.path.join(folder, f"file{k}.txt")
        with open(name, "wb") as f:
            f.write(data)
        names.append(os.path.relpath(name, root))
    return names


def worker_of_task(convert_file, converter, src, dst):
    """The recipe's task, telling which worker process ran it and with which
    converter."""
    convert_file(src, dst)
    return os.getpid(), id(converter("UTF8"))


class DaskRecipeTest(unittest.TestCase):
    def test_tree_on_a_local_cluster_equals_the_serial_run(self):
        scratch = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, scratch)
        program = ProgramRun(scratch)
        source = os.path.join(scratch, "docs")
        names = make_tree(source)

        # The program, one file after the other.
        serial = os.path.join(scratch, "serial")
        for name in names:
            dst = os.path.join(serial, name)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            program.convert_file(os.path.join(source, name), dst, ["/o:UTF8"])

        recipe = os.path.join(scratch, "wenkit_tree.py")
        with open(recipe, "w", encoding="utf-8") as f:
            f.write(readme_example("wenkit_tree.py"))
        sys.path.insert(0, scratch)
        import wenkit_tree

        out = os.path.join(scratch, "utf8")
        with LocalCluster(n_workers=WORKERS, threads_per_worker=2, processes=True,
                          dashboard_address=None, silence_logs=40) as cluster, \
                Client(cluster) as client:
            client.upload_file(recipe)
            sources = [os.path.join(source, n) for n in names]
            targets = [os.path.join(out, n) for n in names]
            # Each file twice, so that every worker's converters serve more than one.
            tasks = 2 * len(names)
            futures = client.map(worker_of_task, [wenkit_tree.convert_file] * tasks,
                                 [wenkit_tree.converter] * tasks, sources * 2, targets * 2,
                                 pure=False)
            results = client.gather(futures)
        # Several processes, each thread with its one converter for all its files.
        self.assertGreater(len({pid for pid, _ in results}), 1, "the tasks ran in one process")
        self.assertLessEqual(len(set(results)), WORKERS * 2)

        for name in names:
            with self.subTest(name=name):
                with open(os.path.join(serial, name), "rb") as f:
                    want = f.read()
                with open(os.path.join(out, name), "rb") as f:
                    self.assertEqual(f.read(), want)
        leftovers = subprocess.run(["find", out, "-name", "*.part"], capture_output=True,
                                   text=True, check=True).stdout
        self.assertEqual(leftovers, "")


if __name__ == "__main__":
    unittest.main()
