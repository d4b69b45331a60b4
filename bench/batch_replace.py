#!/usr/bin/env python3
"""Batch of 10,000 small files (2 KB of GBK text each), three ways: into new
outputs, over the outputs of an earlier run, and in place. Shows what flushing
replaced files to disk costs; the folder should be on a disk, not on tmpfs.

    python3 bench/batch_replace.py [--runs N] [--work FOLDER] WENKIT [WENKIT...]

Each program's folder must hold the phrase data files beside it. Several
programs (a build before a change and one after it) take turns in each run,
so that a change in the machine's load strikes them alike.
"""
import argparse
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
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--work", default="batch-replace-work")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    source = os.path.join(work, "source")
    fill(source, random.Random(19))
    cases = ("new outputs", "replacing outputs", "in place")
    times = {(p, c): [] for p in args.programs for c in cases}
    for _ in range(args.runs):
        for program in args.programs:
            wenkit = os.path.abspath(program)
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            convert = f"{wenkit} /q /i:GBK /o:UTF8 'source/*.txt' 'out/*.utf'"
            times[program, "new outputs"].append(timed(convert, work))
            times[program, "replacing outputs"].append(timed(convert, work))
            inplace = os.path.join(work, "inplace")
            shutil.rmtree(inplace, ignore_errors=True)
            shutil.copytree(source, inplace)
            inplace_run = f"{wenkit} /q /i:GBK /o:UTF8 'inplace/*.txt'"
            times[program, "in place"].append(timed(inplace_run, work))
            print(program, *(f"{c} {times[program, c][-1]:.3f} s" for c in cases), sep="  ",
                  flush=True)
    print(f"{FILES} files of {SIZE} bytes, {args.runs} runs, load {os.getloadavg()[0]:.2f}")
    for (program, case), t in times.items():
        print(f"{program:28s} {case:18s} median {statistics.median(t):.3f} s  "
              f"min {min(t):.3f}  max {max(t):.3f}")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
