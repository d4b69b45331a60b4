#!/usr/bin/env python3
"""Batch of 10,000 small files (2 KB of GBK text each), three ways: into new
outputs, over the outputs of an earlier run, and in place. Shows what flushing
replaced files to disk costs; the folder should be on a disk, not on tmpfs.

    python3 bench/batch_replace.py BUILD/wenkit [WORK_FOLDER] [RUNS]

The program folder given must hold the phrase data files beside wenkit.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

FILES = 10000
SIZE = 2000


def gbk_text(rng, size):
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.1:
            out += b"ab, \n"[rng.randrange(5):][:1]
        else:
            out += bytes([rng.randrange(0xB0, 0xD8), rng.randrange(0xA1, 0xFA)])
    return bytes(out)


def fill(folder, rng):
    os.makedirs(folder)
    for i in range(FILES):
        with open(os.path.join(folder, f"f{i:05d}.txt"), "wb") as f:
            f.write(gbk_text(rng, SIZE))


def timed(cmd, cwd):
    os.sync()
    start = time.perf_counter()
    subprocess.run(cmd, shell=True, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    wenkit = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "batch-replace-work")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    shutil.rmtree(work, ignore_errors=True)
    rng = random.Random(19)
    source = os.path.join(work, "source")
    fill(source, rng)
    cases = {"new outputs": [], "replacing outputs": [], "in place": []}
    for _ in range(runs):
        out = os.path.join(work, "out")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        convert = f"{wenkit} /q /i:GBK /o:UTF8 'source/*.txt' 'out/*.utf'"
        cases["new outputs"].append(timed(convert, work))
        cases["replacing outputs"].append(timed(convert, work))
        inplace = os.path.join(work, "inplace")
        shutil.rmtree(inplace, ignore_errors=True)
        shutil.copytree(source, inplace)
        cases["in place"].append(timed(f"{wenkit} /q /i:GBK /o:UTF8 'inplace/*.txt'", work))
    print(f"{FILES} files of {SIZE} bytes, {runs} runs, load {os.getloadavg()[0]:.2f}")
    for name, times in cases.items():
        print(f"{name:18s} median {statistics.median(times):.3f} s  "
              f"min {min(times):.3f}  max {max(times):.3f}")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
